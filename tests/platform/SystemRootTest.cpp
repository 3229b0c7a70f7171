#include "platform/SystemRoot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/HomeDirectory.h"
#include "platform/UserLocations.h"
#include "support/ScratchHome.h"

namespace tarnwick {
namespace {

// The root is process-wide: every test puts it back.
struct RootGuard {
    ~RootGuard() { (void)setSystemRoot("/"); }
};

TEST(SystemRoot, AbsoluteLocationsMoveUnderTheRootAndTheHomeStays) {
    RootGuard guard;
    testing::ScratchDirectory root{"root"};
    EXPECT_EQ(expandPath("/usr/local/bin/claude"), "/usr/local/bin/claude");
    ASSERT_EQ(setSystemRoot(root.path() + "/./"), std::nullopt);
    EXPECT_EQ(systemRoot(), root.path());
    EXPECT_EQ(expandPath("/usr/local/bin/claude"), root.path() + "/usr/local/bin/claude");
    EXPECT_EQ(expandPath("~/.claude"), homeDirectory() + "/.claude");
    EXPECT_EQ(expandPath("relative"), "relative");
    ASSERT_EQ(setSystemRoot("/"), std::nullopt);
    EXPECT_EQ(systemRoot(), "") << "the real root is no prefix";
}

TEST(SystemRoot, AFolderThatCannotServeIsRefusedAndNothingChanges) {
    RootGuard guard;
    testing::ScratchDirectory scratch{"root"};
    testing::writeFile(scratch / "file");
    for (const std::string& bad : {std::string(), scratch / "missing", scratch / "file"}) {
        SCOPED_TRACE(bad);
        EXPECT_NE(setSystemRoot(bad), std::nullopt);
        EXPECT_EQ(systemRoot(), "");
    }
}

TEST(HomeDirectory, ResolvesDotDotThroughALinkTheWayTheKernelDoes) {
    testing::ScratchDirectory scratch{"home"};
    // Lexically X/link/../home is X/home; through the link it is X/real/home.
    testing::makeDirectories(scratch / "real/deep");
    testing::makeDirectories(scratch / "real/home");
    testing::makeDirectories(scratch / "home");
    ASSERT_EQ(symlink("real/deep", (scratch / "link").c_str()), 0);
    EXPECT_EQ(resolvedHomePath(scratch / "link/../home"), scratch / "real/home");
    EXPECT_EQ(resolvedHomePath(scratch / "link"), scratch / "real/deep") << "a home behind a link";
    EXPECT_EQ(resolvedHomePath(scratch / "gone/../x"), scratch / "gone/../x")
        << "a missing home keeps its form";
}

}  // namespace
}  // namespace tarnwick
