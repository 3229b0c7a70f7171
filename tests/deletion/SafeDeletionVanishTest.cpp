#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "deletion/ReportExpectations.h"
#include "deletion/SafeDeletionEngine.h"
#include "support/DeepChain.h"
#include "support/ScratchHome.h"
#include "support/TreeSnapshot.h"

namespace tarnwick {
namespace {

using testing::chainPath;
using testing::exists;
using testing::listsOf;
using testing::ScratchDirectory;
using testing::writeFile;

// What someone else removes, and when: right after the walk opened and listed `whenOpened`.
struct Vanishing {
    const char* name;
    std::string whenOpened;  // relative to the target; "" is the target itself
    std::string removed;     // relative to the target
};

void makeTree(const std::string& target) {
    for (int i = 0; i < 5; ++i) writeFile(target + "/f" + std::to_string(i));
    writeFile(target + "/sub/g");
    writeFile(target + "/sub/inner/h");
    ASSERT_TRUE(testing::makeChain(target + "/chain", 150, "d", {"leaf"}, {"f"}));
}

TEST(SafeDeletionVanish, WhatVanishesDuringTheWalkIsNoFailure) {
    // The chain is deeper than the directories either walk holds open, so the walk climbs back
    // out of directories that are gone through "..".
    const std::string deepest = chainPath("chain", 150, "d");
    const Vanishing rows[] = {
        {"a listed file", "", "f3"},
        {"a listed folder with everything in it", "", "sub"},
        {"the folder being walked", "sub", "sub"},
        {"a file inside the folder being walked", "sub", "sub/g"},
        {"most of a deep chain, from its bottom", deepest, chainPath("chain", 20, "d")},
        {"the deepest folder, from inside it", deepest, deepest},
    };
    for (const auto& row : rows) {
        for (bool shield : {false, true}) {
            ScratchDirectory dir("vanish");
            std::string target = dir / "target";
            makeTree(target);
            std::string trigger = row.whenOpened.empty() ? target : target + "/" + row.whenOpened;
            std::atomic<bool> staged = false;
            SafeDeletionEngine::Hooks hooks;
            hooks.afterOpeningDirectory = [&](const std::string& opened) {
                if (opened != trigger || staged.exchange(true)) return;
                testing::removeTree(target + "/" + row.removed);
            };
            auto report = SafeDeletionEngine(CredentialMatcher(), hooks).deleteItem(target, shield);
            SCOPED_TRACE(std::string(row.name) + (shield ? ", shield on" : ", shield off"));
            EXPECT_TRUE(staged);
            EXPECT_EQ(listsOf(report), (DeletionReport{{target}, {}, {}}));
            EXPECT_FALSE(exists(target));
        }
    }
}

TEST(SafeDeletionVanish, TwoDeletionsOfTheSameTreeAtOnceBothSucceed) {
    // Large enough for the Shield-off pool, deep enough to climb through "..".
    std::vector<std::string> manyFiles;
    for (int i = 0; i < 5000; ++i) manyFiles.push_back(std::string("f").append(std::to_string(i)));
    for (auto [first, second] : {std::pair{false, false}, {true, true}, {false, true}}) {
        for (int round = 0; round < 10; ++round) {
            ScratchDirectory dir("twice");
            std::string target = dir / "target";
            ASSERT_TRUE(testing::makeChain(target + "/wide", 0, "", manyFiles));
            ASSERT_TRUE(testing::makeChain(target + "/chain", 200, "d", {"leaf"}, {"f"}));
            for (int i = 0; i < 20; ++i) writeFile(target + "/mid" + std::to_string(i) + "/x/y");
            std::atomic<int> ready = 0;
            DeletionReport reports[2];
            auto remove = [&](int which, bool shield) {
                ++ready;
                while (ready < 2) std::this_thread::yield();
                reports[which] = SafeDeletionEngine().deleteItem(target, shield);
            };
            std::thread other(remove, 1, second);
            remove(0, first);
            other.join();
            SCOPED_TRACE("shields " + std::to_string(first) + std::to_string(second) + ", round " +
                         std::to_string(round));
            for (const auto& report : reports) {
                EXPECT_TRUE(report.failures.empty()) << report.failures.front();
                EXPECT_TRUE(report.preserved.empty());
            }
            EXPECT_FALSE(exists(target));
        }
    }
}

}  // namespace
}  // namespace tarnwick
