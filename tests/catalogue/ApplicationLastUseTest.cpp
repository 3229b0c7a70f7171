// When an application was last used: its locations and their first level, with times set as
// `touch -a -d` sets them, and "unknown" where the filesystem cannot say.
#include "catalogue/ApplicationLastUse.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <gtest/gtest.h>

#include "platform/AccessTimes.h"
#include "support/ScratchHome.h"

namespace tarnwick {
namespace {

using testing::makeDirectories;
using testing::ScratchDirectory;
using testing::writeFile;

constexpr int64_t kDay = 86'400;
constexpr int64_t kThen = 1'700'000'000;

// Access and change time of `path`, as `touch -a -d` and `touch -m -d` set them.
void setTimes(const std::string& path, int64_t accessed, int64_t changed) {
    const timespec times[2] = {{static_cast<time_t>(accessed), 0}, {static_cast<time_t>(changed), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

class ApplicationLastUseTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (recordsAccessTimes(home.path()) != true)
            GTEST_SKIP() << "the scratch folder's filesystem does not record reads";
    }
    ScratchDirectory home{"lastuse"};
};

TEST_F(ApplicationLastUseTest, NewestReadOrChangeAmongLocationsAndTheirFirstLevel) {
    const std::string binary = home / "bin/tool", data = home / ".tool",
                      deep = home / ".tool/cache/deep/file";
    writeFile(binary, "#!/bin/sh\n", 0755);
    writeFile(data + "/settings.json", "{}");
    writeFile(deep, "x");
    setTimes(binary, kThen - 100 * kDay, kThen - 200 * kDay);
    setTimes(data + "/settings.json", kThen - 10 * kDay, kThen - 300 * kDay);  // read ten days ago
    setTimes(deep, kThen, kThen);  // below the first level: not looked at
    setTimes(data + "/cache/deep", kThen - 400 * kDay, kThen - 400 * kDay);
    setTimes(data + "/cache", kThen - 400 * kDay, kThen - 400 * kDay);
    // A folder's access time moves whenever it is listed: only its change time counts.
    setTimes(data, kThen, kThen - 500 * kDay);
    EXPECT_EQ(applicationLastUse({binary, data}), kThen - 10 * kDay);
    EXPECT_EQ(applicationLastUse({binary}), kThen - 100 * kDay);
    EXPECT_EQ(applicationLastUse({data}), kThen - 10 * kDay) << "listing it did not make it used";
}

TEST_F(ApplicationLastUseTest, ALinkedCommandCountsByItsTarget) {
    const std::string target = home / "versions/1.0/tool", link = home / "bin/tool";
    writeFile(target, "#!/bin/sh\n", 0755);
    makeDirectories(home / "bin");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    setTimes(target, kThen - 3 * kDay, kThen - 30 * kDay);
    setTimes(link, kThen - 90 * kDay, kThen - 90 * kDay);
    EXPECT_EQ(applicationLastUse({link}), kThen - 3 * kDay);
}

TEST_F(ApplicationLastUseTest, UnknownWithoutEveryLocation) {
    EXPECT_EQ(applicationLastUse({}), std::nullopt);
    writeFile(home / "present", "x");
    EXPECT_EQ(applicationLastUse({home / "present", home / "vanished"}), std::nullopt)
        << "a location that cannot be read says nothing certain";
}

TEST(AccessTimes, MountOptionsDecideWhetherReadsAreRecorded) {
    const std::string table =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "23 22 8:2 / /data rw,noatime shared:2 - ext4 /dev/sda2 rw\n"
        "24 22 8:2 /sub /bound rw,relatime shared:2 - ext4 /dev/sda2 rw\n"
        "25 22 0:40 / /tmp rw,nosuid,nodev shared:3 - tmpfs tmpfs rw\n";
    const struct {
        const char* name;
        MountIdentity mount;
        std::optional<bool> records;
    } cases[] = {
        {"relatime records a read a day", {makedev(8, 1), 22}, true},
        {"noatime records none", {makedev(8, 2), 23}, false},
        {"a bind mount of that device has its own options", {makedev(8, 2), 24}, true},
        {"no option is strictatime's default", {makedev(0, 40), 25}, true},
        {"without mount ids one line of the device decides", {makedev(8, 1), 0}, true},
        {"without mount ids two lines of the device are no proof", {makedev(8, 2), 0}, std::nullopt},
        {"a mount the table does not list", {makedev(9, 9), 99}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(recordsAccessTimesIn(table, c.mount), c.records) << c.name;
}

}  // namespace
}  // namespace tarnwick
