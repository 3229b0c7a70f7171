#include "platform/FolderChain.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/ScratchHome.h"

namespace tarnwick {
namespace {

using testing::ScratchDirectory;

int openDescriptors() {
    int count = 0;
    if (DIR* fds = opendir("/proc/self/fd")) {
        while (readdir(fds) != nullptr) ++count;
        closedir(fds);
    }
    return count;
}

ino_t inodeOf(int fd) {
    struct stat info;
    return fstat(fd, &info) == 0 ? info.st_ino : 0;
}

// Enters `depth` folders "d" below `root`, each frame holding its level; returns each level's inode.
std::vector<ino_t> enterChain(FolderChain<int>& chain, const std::string& root, int depth) {
    std::vector<ino_t> inodes;
    UniqueFd start(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    inodes.push_back(inodeOf(start.get()));
    EXPECT_TRUE(chain.enter(std::move(start), 0));
    for (int level = 1; level <= depth; ++level) {
        mkdirat(chain.currentFd(), "d", 0755);
        UniqueFd child(openat(chain.currentFd(), "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        inodes.push_back(inodeOf(child.get()));
        EXPECT_TRUE(chain.enter(std::move(child), level));
    }
    return inodes;
}

TEST(FolderChain, HoldsItsWindowOfDescriptorsAndReopensEachAncestorOnTheWayBack) {
    ScratchDirectory dir("chain");
    int before = openDescriptors();
    {
        FolderChain<int> chain(4);
        std::vector<ino_t> inodes = enterChain(chain, dir.path(), 50);
        EXPECT_LE(openDescriptors() - before, 4);
        for (int level = 50; level >= 0; --level) {
            ASSERT_EQ(chain.current(), level);
            EXPECT_EQ(inodeOf(chain.currentFd()), inodes[level]) << level;
            chain.leave();
            EXPECT_LE(openDescriptors() - before, 4) << level;
        }
        EXPECT_TRUE(chain.empty());
    }
    EXPECT_EQ(openDescriptors(), before);
}

TEST(FolderChain, AMovedFolderDoesNotLeadBackToAStranger) {
    ScratchDirectory dir("chain");
    FolderChain<int> chain(4);
    std::vector<ino_t> inodes = enterChain(chain, dir.path(), 20);
    // Level 10 moves to the top: its ".." is now the start, not level 9.
    std::string level9 = dir.path();
    for (int i = 0; i < 9; ++i) level9 += "/d";
    ASSERT_EQ(std::rename((level9 + "/d").c_str(), (dir / "moved").c_str()), 0);
    for (int level = 20; level > 10; --level) {
        ASSERT_EQ(chain.current(), level);
        chain.leave();
    }
    ASSERT_EQ(chain.current(), 10);
    chain.leave();
    // Levels 1 to 9 cannot be reached again; the walk goes on at the start.
    ASSERT_EQ(chain.depth(), 1u);
    EXPECT_EQ(chain.current(), 0);
    EXPECT_EQ(inodeOf(chain.currentFd()), inodes[0]);
}

}  // namespace
}  // namespace tarnwick
