/*
 * Runs the self-uninstaller against real files in a scratch directory and checks what it removes,
 * what it leaves and what it reports. The fixture supplies an Applications folder and a home
 * folder, and each test fills them before calling uninstall(bundle, home). The expectations pin an
 * order: the bundle is validated, data under home/Library goes next, and the bundle goes last, so
 * an obstacle in the data leaves the app in place. The last test needs no files and checks how an
 * executable's path maps to its bundle or folder.
 */
#include "uninstall/SelfUninstallService.h"

#include <gtest/gtest.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/MainBundle.h"
#include "platform/Text.h"
#include "support/ScratchHome.h"
#include "support/ScratchMount.h"
#include "support/TreeSnapshot.h"
#include "support/UnremovableFolder.h"

namespace tarnwick {
namespace {

using testing::exists;
using testing::writeFile;

// The dictionary takes ownership of the string node, so freeing the dictionary releases both. The
// serialised buffer is a separate allocation and has its own free.
std::string infoPlist(const std::string& identifier, bool binary) {
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "CFBundleIdentifier", plist_new_string(identifier.c_str()));
    char* data = nullptr;
    uint32_t length = 0;
    if (binary) {
        plist_to_bin(dict, &data, &length);
    } else {
        plist_to_xml(dict, &data, &length);
    }
    // The length is passed explicitly because a binary plist can contain zero bytes, which would
    // cut short a string built from the pointer alone.
    std::string bytes(data, length);
    std::free(data);
    plist_free(dict);
    return bytes;
}

class SelfUninstallServiceTest : public ::testing::Test {
protected:
    // Returns the path it was given, so a test can create a bundle and keep its path in one
    // statement. The identifier is a parameter so that a mismatching bundle can be staged.
    std::string makeBundle(const std::string& where, const std::string& identifier = "com.user.Tarnwick",
                           bool binary = false) {
        writeFile(where + "/Contents/Info.plist", infoPlist(identifier, binary));
        writeFile(where + "/Contents/MacOS/Tarnwick", "", 0755);
        return where;
    }
    SelfUninstallService service() const { return SelfUninstallService("com.user.Tarnwick", {applications}); }

    // Must stay declared before the two paths below: members initialise in declaration order, and
    // both are built from it.
    testing::ScratchDirectory dir{"self"};
    std::string applications = dir / "Applications";
    std::string home = dir / "home";
};

TEST_F(SelfUninstallServiceTest, RemovesDataThenBundleWithEitherPlistFormat) {
    // The first pass deletes the bundle and its data, so everything is staged again inside the
    // loop.
    for (bool binary : {false, true}) {
        std::string bundle = makeBundle(applications + "/Tarnwick.app", "com.user.Tarnwick", binary);
        writeFile(home + "/Library/Preferences/com.user.Tarnwick.plist");
        writeFile(home + "/Library/Caches/com.user.Tarnwick/cache.db");
        auto result = service().uninstall(bundle, home);
        EXPECT_TRUE(result.succeeded()) << (result.failures.empty() ? "" : result.failures[0]);
        // Order matters in this comparison. The cache entry is the folder itself, not the cache.db
        // inside it, and the absent Logs folder is not listed.
        EXPECT_EQ(result.removedPaths,
                  (std::vector<std::string>{home + "/Library/Preferences/com.user.Tarnwick.plist",
                                            home + "/Library/Caches/com.user.Tarnwick", bundle}));
        EXPECT_FALSE(exists(bundle));
    }
}

TEST_F(SelfUninstallServiceTest, ValidationMessages) {
    std::string other = makeBundle(applications + "/Other.app", "com.example.Other");
    auto wrongIdentifier = service().uninstall(other, home);
    EXPECT_EQ(wrongIdentifier.failures,
              std::vector<std::string>{"The app bundle identifier does not match com.user.Tarnwick."});
    EXPECT_EQ(wrongIdentifier.remainingPaths, std::vector<std::string>{other});
    EXPECT_TRUE(exists(other));

    testing::makeDirectories(dir / "build");
    auto outsideABundle = service().uninstall(dir / "build", home);
    EXPECT_EQ(outsideABundle.failures,
              std::vector<std::string>{"Self-uninstall requires an installed .app bundle."});
    EXPECT_TRUE(outsideABundle.remainingPaths.empty())
        << "the command's own folder is not listed as still present";
    // This path was never created, yet the only failure concerns its location, so a disallowed
    // location is not also reported as missing.
    EXPECT_EQ(service().uninstall(applications + "/Utilities/Tarnwick.app", home).failures,
              std::vector<std::string>{
                  "Self-uninstall is limited to a direct child of an approved Applications directory."});
    EXPECT_EQ(service().uninstall(applications + "/Gone.app", home).failures,
              std::vector<std::string>{"The app bundle no longer exists."});
    EXPECT_EQ(SelfUninstallService("com.user.Tarnwick", {applications + "/"})
                  .uninstall(applications + "/x.app", home)
                  .failures,
              std::vector<std::string>{"The app bundle no longer exists."})
        << "a trailing separator on an allowed directory changes nothing";

    std::string real = makeBundle(dir / "elsewhere/Tarnwick.app");
    testing::makeDirectories(applications);
    ASSERT_EQ(symlink(real.c_str(), (applications + "/Linked.app").c_str()), 0);
    auto linked = service().uninstall(applications + "/Linked.app", home);
    // Guards the two indexed reads below while allowing further messages after them.
    ASSERT_GE(linked.failures.size(), 2u);
    EXPECT_EQ(linked.failures[0], "The self-uninstall target is not an app directory.");
    EXPECT_EQ(linked.failures[1], "The self-uninstall target cannot be a symbolic link.");
    EXPECT_TRUE(exists(real + "/Contents/Info.plist"));

    // The bundle itself is valid here, so the refusal comes from the symlinked Library folder in
    // the home directory.
    std::string bundle = makeBundle(applications + "/Tarnwick.app");
    testing::makeDirectories(dir / "library-elsewhere");
    testing::makeDirectories(home);
    ASSERT_EQ(symlink((dir / "library-elsewhere").c_str(), (home + "/Library").c_str()), 0);
    auto refused = service().uninstall(bundle, home);
    ASSERT_FALSE(refused.failures.empty());
    EXPECT_EQ(refused.failures[0], "Refusing to traverse symlink ancestor: " + home + "/Library");
    EXPECT_TRUE(exists(bundle));
}

TEST_F(SelfUninstallServiceTest, StopsAtTheFirstDataLocationThatCannotGo) {
    std::string bundle = makeBundle(applications + "/Tarnwick.app");
    writeFile(home + "/Library/Preferences/com.user.Tarnwick.plist");
    testing::UnremovableFolder locked(home + "/Library/Caches/com.user.Tarnwick/locked");
    if (!locked.staged()) GTEST_SKIP() << "cannot stage a folder that cannot be removed here";
    // Logs come after Caches in the removal order, so this file surviving shows that the run
    // stopped at the locked folder instead of skipping it.
    writeFile(home + "/Library/Logs/com.user.Tarnwick/log.txt");
    auto result = service().uninstall(bundle, home);
    EXPECT_FALSE(result.succeeded());
    EXPECT_FALSE(result.failures.empty());
    EXPECT_EQ(result.removedPaths,
              std::vector<std::string>{home + "/Library/Preferences/com.user.Tarnwick.plist"});
    EXPECT_TRUE(exists(bundle));
    EXPECT_TRUE(exists(home + "/Library/Logs/com.user.Tarnwick/log.txt"));
    // The bundle heads this list although it would be removed last; the blocked folder and the one
    // never reached follow in removal order.
    EXPECT_EQ(result.remainingPaths,
              (std::vector<std::string>{bundle, home + "/Library/Caches/com.user.Tarnwick",
                                        home + "/Library/Logs/com.user.Tarnwick"}));
}

// A filesystem mounted inside a data folder is kept without a failure of its own: the run must
// still stop there and leave the bundle.
TEST_F(SelfUninstallServiceTest, AMountInsideADataFolderStopsTheRunBeforeTheBundle) {
    std::string bundle = makeBundle(applications + "/Tarnwick.app");
    // The mount point has to exist before the filesystem is mounted on it.
    testing::makeDirectories(home + "/Library/Caches/com.user.Tarnwick/mounted");
    testing::ScratchMount mount(testing::ScratchMount::Kind::tmpfs,
                                home + "/Library/Caches/com.user.Tarnwick/mounted");
    if (!mount.staged()) GTEST_SKIP() << "mounting a filesystem needs root";
    auto result = service().uninstall(bundle, home);
    EXPECT_FALSE(result.succeeded());
    EXPECT_NE(joinStrings(result.failures, "\n").find("kept (on another filesystem)"), std::string::npos)
        << joinStrings(result.failures, "\n");
    EXPECT_TRUE(exists(bundle)) << "the bundle goes last, only after all of the data";
}

TEST(MainBundle, EnclosingAppOrTheExecutablesFolder) {
    EXPECT_EQ(bundlePathForExecutable("/Applications/Tarnwick.app/Contents/MacOS/Tarnwick"),
              "/Applications/Tarnwick.app");
    EXPECT_EQ(bundlePathForExecutable("/home/dev/build/src/cli/tarnwick"), "/home/dev/build/src/cli");
    // A folder named just ".app" has no name before the extension and does not count as a bundle,
    // so the result falls back to the executable's own folder.
    EXPECT_EQ(bundlePathForExecutable("/x/.app/Contents/MacOS/t"), "/x/.app/Contents/MacOS");
}

}  // namespace
}  // namespace tarnwick
