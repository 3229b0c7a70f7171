#include "platform/FolderWalk.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "deletion/SafeDeletionEngine.h"
#include "platform/WorkPool.h"
#include "process/ShellCommandRunner.h"
#include "support/DeepChain.h"
#include "support/ScratchHome.h"

namespace tarnwick {
namespace {

using testing::ScratchDirectory;

// What find lists below `root`, depth first in listing order, each path once.
std::vector<std::string> findPaths(const std::string& root) {
    auto result = ShellCommandRunner().run("/usr/bin/find", {root, "-mindepth", "1"}, 60);
    std::vector<std::string> lines;
    std::istringstream text(result.stdoutText);
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

// Folders, files and links at random, with one folder large enough to be split into chunks.
void plantTree(const std::string& root, std::mt19937& random) {
    std::vector<std::string> folders{root};
    // The second is listed once the walk shares with the pool, so its chunks are shared too.
    for (const char* wide : {"/wide", "/wide2"}) {
        testing::makeDirectories(root + wide);
        for (int i = 0; i < 6000; ++i) testing::writeFile(root + wide + "/f" + std::to_string(i));
        folders.push_back(root + wide);
    }
    for (int i = 0; i < 400; ++i) {
        std::string path = folders[random() % folders.size()] + "/e" + std::to_string(i);
        switch (random() % 4) {
            case 0:
                testing::makeDirectories(path);
                folders.push_back(path);
                break;
            case 1: symlink(folders[random() % folders.size()].c_str(), path.c_str()); break;
            default: testing::writeFile(path, "x"); break;
        }
    }
}

TEST(FolderWalk, MeetsWhatFindListsInItsOrderAloneAndEveryOneOnThePool) {
    ScratchDirectory dir("walk");
    std::string root = dir / "root";
    std::mt19937 random(5);
    plantTree(root, random);
    const auto expected = findPaths(root);
    std::mutex mutex;
    std::vector<std::string> met;
    auto collect = [&](const WalkEntry& entry) {
        std::lock_guard lock(mutex);
        met.push_back(entry.folderPath + "/" + entry.name);
        return true;
    };
    FolderWalkOptions alone;
    auto outcome = walkFolder(root, alone, collect);
    EXPECT_TRUE(outcome.complete);
    EXPECT_EQ(outcome.listed, expected.size());
    EXPECT_EQ(met, expected);

    met.clear();
    WorkPool pool(4);
    FolderWalkOptions shared;
    shared.pool = &pool;
    outcome = walkFolder(root, shared, collect);
    EXPECT_TRUE(outcome.complete);
    auto sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    std::sort(met.begin(), met.end());
    EXPECT_EQ(met, sorted);
}

TEST(FolderWalk, AFolderBeyondTheDepthLimitLeavesTheWalkIncomplete) {
    const struct {
        int levels;
        bool complete;
    } cases[] = {{3, true}, {4, false}};
    for (const auto& c : cases) {
        ScratchDirectory dir("depth");
        ASSERT_TRUE(testing::makeChain(dir.path(), c.levels, "d", {"leaf"}));
        FolderWalkOptions options;
        options.maxDepth = 3;
        size_t deepest = 0;
        bool leafMet = false;
        auto outcome = walkFolder(dir.path(), options, [&](const WalkEntry& entry) {
            deepest = std::max(deepest, entry.depth);
            leafMet = leafMet || entry.name == "leaf";
            return true;
        });
        EXPECT_TRUE(outcome.opened) << c.levels;
        EXPECT_EQ(outcome.complete, c.complete) << c.levels;
        EXPECT_EQ(leafMet, c.complete) << c.levels;
        EXPECT_EQ(deepest, 3u) << c.levels;
    }
}

TEST(FolderWalk, TheDefaultLimitReachesPastPathMax) {
    ScratchDirectory dir("deep");
    ASSERT_TRUE(testing::makeChain(dir.path(), 3000, "d", {"leaf"}));
    bool leafMet = false;
    auto outcome = walkFolder(dir.path(), {}, [&](const WalkEntry& entry) {
        leafMet = leafMet || entry.name == "leaf";
        return true;
    });
    EXPECT_TRUE(outcome.complete);
    EXPECT_TRUE(leafMet);
    (void)SafeDeletionEngine().deleteItem(dir / "d", false);  // quicker than path-based clean-up this deep
}

TEST(FolderWalk, RefusedEntriesAndRefusedFoldersAreNotEntered) {
    ScratchDirectory dir("refused");
    testing::writeFile(dir / "skipped/inside");
    testing::writeFile(dir / "declined/inside");
    testing::writeFile(dir / "kept/inside");
    FolderWalkOptions options;
    options.filter = [](const DirectoryEntry& entry) { return entry.name != "skipped"; };
    std::vector<std::string> met;
    auto outcome = walkFolder(dir.path(), options, [&](const WalkEntry& entry) {
        met.push_back(entry.folderPath.substr(dir.path().size()) + "/" + entry.name);
        return entry.name != "declined";
    });
    std::sort(met.begin(), met.end());
    EXPECT_EQ(met, (std::vector<std::string>{"/declined", "/kept", "/kept/inside"}));
    EXPECT_FALSE(outcome.complete) << "a declined folder leaves the walk incomplete";
}

TEST(FolderWalk, EachFolderIsLeftAfterWhatItHoldsAndSaysWhetherItWasReadWhole) {
    ScratchDirectory dir("leave");
    testing::makeDirectories(dir / "empty");
    testing::writeFile(dir / "full/inner/file");
    testing::makeDirectories(dir / "full/inner/too/deep");
    FolderWalkOptions options;
    options.maxDepth = 3;
    std::vector<std::string> left;
    options.leave = [&](const std::string& path, size_t depth, bool whole) {
        left.push_back(path.substr(dir.path().size()) + " " + std::to_string(depth) +
                       (whole ? " whole" : " part"));
    };
    std::vector<std::string> visited;
    (void)walkFolder(dir.path(), options, [&](const WalkEntry& entry) {
        visited.push_back(entry.name);
        return true;
    });
    // Each folder is left once, after everything below it; the one past the limit is left unread,
    // and so is the folder holding it, one of whose entries was not entered.
    std::vector<std::string> expected{"/full/inner/too/deep 4 part",
                                      "/full/inner/too 3 part",
                                      "/full/inner 2 whole",
                                      "/full 1 whole",
                                      "/empty 1 whole",
                                      " 0 whole"};
    auto at = [&](const std::string& line) {
        return std::find(left.begin(), left.end(), line) - left.begin();
    };
    EXPECT_EQ(left.size(), expected.size());
    for (const auto& line : expected) EXPECT_NE(at(line), static_cast<long>(left.size())) << line;
    for (size_t i = 0; i + 1 < 4; ++i) EXPECT_LT(at(expected[i]), at(expected[i + 1])) << expected[i];
    EXPECT_EQ(left.back(), " 0 whole") << "the start is left last";
}

TEST(FolderWalk, LinksAreNeverEnteredButTheStartMayBeOne) {
    ScratchDirectory dir("links");
    testing::writeFile(dir / "real/file");
    testing::writeFile(dir / "elsewhere/hidden");
    ASSERT_EQ(symlink((dir / "elsewhere").c_str(), (dir / "real/link").c_str()), 0);
    ASSERT_EQ(symlink((dir / "real").c_str(), (dir / "start").c_str()), 0);
    FolderWalkOptions options;
    options.statEntries = true;
    std::vector<std::string> met;
    auto outcome = walkFolder(dir / "start", options, [&](const WalkEntry& entry) {
        EXPECT_NE(entry.status, nullptr);
        if (entry.name == "link") {
            EXPECT_EQ(entry.type, DT_LNK);
        }
        met.push_back(entry.name);
        return true;
    });
    std::sort(met.begin(), met.end());
    EXPECT_TRUE(outcome.complete);
    EXPECT_EQ(met, (std::vector<std::string>{"file", "link"}));
}

TEST(FolderWalk, AnUnreadableFolderIsReportedNotTakenForEmpty) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
    ScratchDirectory dir("unreadable");
    testing::writeFile(dir / "open/file");
    testing::writeFile(dir / "shut/file");
    ASSERT_EQ(chmod((dir / "shut").c_str(), 0), 0);
    for (bool pooled : {false, true}) {
        WorkPool pool(2);
        FolderWalkOptions options;
        if (pooled) options.pool = &pool;
        std::vector<std::string> readWhole;
        options.leave = [&](const std::string& path, size_t, bool whole) {
            if (whole) readWhole.push_back(path.substr(dir.path().size()));
        };
        auto outcome = walkFolder(dir.path(), options, [](const WalkEntry&) { return true; });
        EXPECT_TRUE(outcome.opened) << pooled;
        EXPECT_FALSE(outcome.complete) << pooled;
        // The start is not whole either: one of its folders could not be entered.
        if (!pooled) {
            EXPECT_EQ(readWhole, std::vector<std::string>{"/open"});
        }
    }
    chmod((dir / "shut").c_str(), 0755);
    EXPECT_FALSE(walkFolder(dir / "missing", {}, [](const WalkEntry&) { return true; }).opened);
}

}  // namespace
}  // namespace tarnwick
