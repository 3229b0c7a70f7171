#include "prune/ModelLastUse.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "models/ModelStore.h"
#include "support/PlantedModelStores.h"
#include "support/ScratchHome.h"

namespace tarnwick {
namespace {

using testing::backdate;
using testing::ScratchDirectory;
using testing::touchAccess;
using testing::writeFile;

TEST(ModelLastUseTest, AModelWhoseReadsTheMountDoesNotRecordHasNoLastUse) {
    ScratchDirectory scratch("last-use");
    const std::string whisper = scratch / "whisper/small.pt";
    writeFile(whisper, "PK");
    backdate(whisper, 300 * 86400);
    touchAccess(whisper, 200 * 86400);
    struct stat info;
    ASSERT_EQ(lstat(whisper.c_str(), &info), 0);
    // As the scan leaves a model on a noatime mount: its last use unknown.
    const LocalModel model{"small.pt", kWhisperSource, 2, whisper};
    const std::string rootOnly = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n";
    const std::string noatime = "22 1 8:1 / / rw,noatime shared:1 - ext4 /dev/sda1 rw\n";
    EXPECT_EQ(lastUseOf(model, AccessTimeRecording::fromMountInfo(rootOnly)), info.st_atime);
    EXPECT_EQ(lastUseOf(model, AccessTimeRecording::fromMountInfo(noatime)), std::nullopt)
        << "an access time there is only when the file was written: 200 days of use unseen";
    EXPECT_EQ(lastUseOf(model, AccessTimeRecording::fromMountInfo("")), std::nullopt);
    // What the scan found stands, wherever the file lies.
    LocalModel scanned = model;
    scanned.lastUsed = info.st_atime + 5;
    EXPECT_EQ(lastUseOf(scanned, AccessTimeRecording::fromMountInfo(noatime)), info.st_atime + 5);
}

}  // namespace
}  // namespace tarnwick
