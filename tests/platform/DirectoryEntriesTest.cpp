#include "platform/DirectoryEntries.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "platform/OpenFolderFlags.h"
#include "platform/UniqueFd.h"
#include "support/ScratchHome.h"

namespace tarnwick {
namespace {

using testing::ScratchDirectory;

// A listing that gives no type (as some filesystems do) is answered from the entry itself,
// never through a link.
TEST(DirectoryEntries, AnUnknownTypeIsLookedUpWithoutFollowingALink) {
    ScratchDirectory dir;
    ASSERT_EQ(mkdir((dir / "folder").c_str(), 0700), 0);
    UniqueFd file(open((dir / "file").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(file.valid());
    ASSERT_EQ(symlink("folder", (dir / "link").c_str()), 0);
    UniqueFd fd(open(dir.path().c_str(), kOpenFolder));
    ASSERT_TRUE(fd.valid());
    const struct {
        const char* name;
        std::optional<unsigned char> type;
        int error;
    } cases[] = {
        {"folder", DT_DIR, 0},
        {"file", DT_REG, 0},
        {"link", DT_LNK, 0},
        {"gone", std::nullopt, ENOENT},
    };
    for (const auto& c : cases) {
        int error = 0;
        EXPECT_EQ(entryType(fd.get(), {c.name, DT_UNKNOWN}, error), c.type) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
    int error = 0;
    EXPECT_EQ(entryType(fd.get(), {"gone", DT_REG}, error), DT_REG) << "a type the listing gives is taken";
}

}  // namespace
}  // namespace tarnwick
