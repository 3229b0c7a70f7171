#include "models/FolderSize.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <random>

#include "process/ShellCommandRunner.h"
#include "support/ScratchHome.h"

namespace tarnwick {
namespace {

using testing::ScratchDirectory;

// What find says: st_size summed over every non-link entry below the root.
int64_t findTotal(const std::string& root) {
    auto result = ShellCommandRunner().run(
        "/bin/sh", {"-c", "find \"$1\" -mindepth 1 ! -type l -printf '%s\\n' | awk '{s+=$1} END {print s+0}'", "sh", root},
        60);
    return std::stoll(result.stdoutText);
}

void randomTree(const std::string& root, std::mt19937& random, int entries) {
    std::vector<std::string> folders{root};
    testing::makeDirectories(root);
    for (int i = 0; i < entries; ++i) {
        std::string parent = folders[random() % folders.size()];
        std::string path = parent + "/e" + std::to_string(i);
        switch (random() % 6) {
            case 0: testing::makeDirectories(path); folders.push_back(path); break;
            case 1: symlink(folders[random() % folders.size()].c_str(), path.c_str()); break;
            case 2: symlink("/dev/null", path.c_str()); break;
            default: testing::writeFile(path, std::string(random() % 5000, 'x')); break;
        }
    }
}

TEST(FolderSize, EqualsFindOverRandomTrees) {
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        ScratchDirectory dir("size");
        randomTree(dir / "root", random, 200);
        int64_t expected = findTotal(dir / "root");
        EXPECT_EQ(getFolderSize(dir / "root"), expected) << round;
        EXPECT_EQ(getFolderSizeSequentially(dir / "root"), expected) << round;
    }
}

TEST(FolderSize, LargeTreeOnThePoolIsExact) {
    ScratchDirectory dir("size");
    std::string root = dir / "models--org--big";
    // One wide blobs folder split into chunks, and enough folders to spread over the pool.
    for (int i = 0; i < 5000; ++i) testing::writeFile(root + "/blobs/b" + std::to_string(i), std::string(i % 97, 'b'));
    for (int i = 0; i < 300; ++i) {
        std::string snapshot = root + "/snapshots/s" + std::to_string(i);
        testing::writeFile(snapshot + "/config.json", std::string(i, 'c'));
        symlink("../../blobs/b1", (snapshot + "/model.safetensors").c_str());
    }
    int64_t expected = findTotal(root);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(getFolderSize(root), expected);
}

TEST(FolderSize, MissingOrLinkedRootAndLinksAddNothing) {
    ScratchDirectory dir("size");
    EXPECT_EQ(getFolderSize(dir / "missing"), 0);
    testing::writeFile(dir / "file", "abc");
    EXPECT_EQ(getFolderSize(dir / "file"), 0);
    testing::writeFile(dir / "real/blob", std::string(1000, 'x'));
    testing::makeDirectories(dir / "holder");
    symlink((dir / "real").c_str(), (dir / "holder/link").c_str());
    EXPECT_EQ(getFolderSize(dir / "holder"), 0);
    EXPECT_EQ(getFolderSize(dir / "real"), 1000);
}

}  // namespace
}  // namespace tarnwick
