#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

#include "deletion/SafeDeletionEngine.h"
#include "support/ScratchHome.h"
#include "support/TreeSnapshot.h"

namespace tarnwick {
namespace {

using testing::exists;
using testing::makeDirectories;
using testing::ScratchDirectory;
using testing::treeSnapshot;
using testing::writeFile;

void makeVictim(const std::string& victim) {
    for (int i = 0; i < 5; ++i) writeFile(victim + "/file" + std::to_string(i), "precious");
    writeFile(victim + "/sub/inner", "precious");
}

void makeTarget(const std::string& target) {
    for (int i = 0; i < 5; ++i) writeFile(target + "/sub/f" + std::to_string(i));
    writeFile(target + "/sub/deeper/g");
    writeFile(target + "/other/h");
    writeFile(target + "/auth.json");
}

// Swaps `directory` for a link to `victim` and back, as an attacker would.
void swapForLink(const std::string& directory, const std::string& victim) {
    std::string aside = directory + ".aside";
    if (std::rename(directory.c_str(), aside.c_str()) == 0) {
        if (symlink(victim.c_str(), directory.c_str()) != 0) std::rename(aside.c_str(), directory.c_str());
    }
}

void swapBack(const std::string& directory) {
    std::string aside = directory + ".aside";
    if (access(aside.c_str(), F_OK) == 0) {
        unlink(directory.c_str());
        std::rename(aside.c_str(), directory.c_str());
    }
}

TEST(SafeDeletionRace, SubdirectorySwappedAfterListingIsNotFollowed) {
    // Small and large targets, the large one removed on the pool of threads when the Shield is off.
    for (auto [shield, bulk] : {std::pair{false, 0}, {true, 0}, {false, 6000}}) {
        ScratchDirectory dir("race");
        std::string victim = dir / "victim", target = dir / "target";
        makeVictim(victim);
        makeTarget(target);
        for (int i = 0; i < bulk; ++i) writeFile(target + "/bulk/f" + std::to_string(i));
        auto victimBefore = treeSnapshot(victim);
        SafeDeletionEngine::Hooks hooks;
        hooks.afterOpeningDirectory = [&](const std::string& path) {
            if (path == target) swapForLink(target + "/sub", victim);
        };
        auto report = SafeDeletionEngine(CredentialMatcher(), hooks).deleteItem(target, shield);
        EXPECT_EQ(treeSnapshot(victim), victimBefore) << "shield " << shield;
        EXPECT_FALSE(exists(target + "/sub")) << "the link itself is removed";
        EXPECT_TRUE(exists(target + "/sub.aside/f0")) << "the moved directory was never listed";
    }
}

TEST(SafeDeletionRace, AncestorSwappedDuringTheWalkChangesNothingOutside) {
    for (bool shield : {false, true}) {
        ScratchDirectory dir("race");
        // The victim mirrors the target's layout, so a path-based remover would empty it.
        std::string victim = dir / "victim";
        makeTarget(victim + "/target");
        auto victimBefore = treeSnapshot(victim);
        std::string parent = dir / "parent";
        std::string target = parent + "/target";
        makeTarget(target);
        SafeDeletionEngine::Hooks hooks;
        hooks.afterOpeningDirectory = [&](const std::string& path) {
            if (path == target + "/sub") swapForLink(parent, victim);
        };
        auto report = SafeDeletionEngine(CredentialMatcher(), hooks).deleteItem(target, shield);
        EXPECT_EQ(treeSnapshot(victim), victimBefore) << "shield " << shield;
        EXPECT_FALSE(exists(parent + ".aside/target/sub")) << "the real target was emptied";
    }
}

TEST(SafeDeletionRace, DirectoryMovedOutFromUnderAnEvictedAncestorStopsTheWalk) {
    ScratchDirectory dir("race");
    std::string victim = dir / "victim";
    makeVictim(victim);
    auto victimBefore = treeSnapshot(victim);
    std::string target = dir / "deep";
    // 150 levels, so the upper ones give their descriptors back while the walk is at the bottom.
    std::string path = target;
    std::string movedLevel;
    for (int depth = 0; depth < 150; ++depth) {
        path += "/d";
        if (depth == 20) movedLevel = path;
    }
    writeFile(path + "/leaf");
    SafeDeletionEngine::Hooks hooks;
    hooks.afterOpeningDirectory = [&](const std::string& opened) {
        if (opened == path) std::rename(movedLevel.c_str(), (victim + "/moved-in").c_str());
    };
    auto report = SafeDeletionEngine(CredentialMatcher(), hooks).deleteItem(target, false);
    EXPECT_FALSE(report.succeeded());
    auto victimAfter = treeSnapshot(victim);
    for (const auto& entry : victimBefore) EXPECT_TRUE(victimAfter.count(entry)) << entry;
    EXPECT_TRUE(exists(movedLevel.substr(0, movedLevel.rfind('/'))))
        << "nothing above the moved directory is removed once it is gone";
    EXPECT_TRUE(exists(victim + "/moved-in"));
}

TEST(SafeDeletionRace, ConcurrentSwapsOverAThousandRoundsLoseNothingOutside) {
    ScratchDirectory dir("race");
    std::string victim = dir / "victim";
    makeVictim(victim);
    auto victimBefore = treeSnapshot(victim);
    std::string mirror = dir / "victim-parent";
    makeTarget(mirror + "/target");
    auto mirrorBefore = treeSnapshot(mirror);
    std::string parent = dir / "parent";
    std::string target = parent + "/target";

    // The attacker swaps one step at a time; the test holds the lock only while it rebuilds the
    // target, so its own path-based set-up never runs into a swap.
    std::mutex lock;
    std::atomic<bool> done = false;
    std::thread attacker([&] {
        for (int step = 0; !done; ++step) {
            std::lock_guard guard(lock);
            switch (step % 4) {
                case 0: swapForLink(target + "/sub", victim); break;
                case 1: swapBack(target + "/sub"); break;
                case 2: swapForLink(parent, mirror); break;
                case 3: swapBack(parent); break;
            }
        }
    });
    SafeDeletionEngine engine;
    for (int round = 0; round < 1000; ++round) {
        {
            std::lock_guard guard(lock);
            swapBack(parent);
            testing::removeTree(parent);
            makeTarget(target);
        }
        (void)engine.deleteItem(target, round % 2 == 0, {target + "/other/h"}, round % 3 == 0);
    }
    done = true;
    attacker.join();
    EXPECT_EQ(treeSnapshot(victim), victimBefore);
    EXPECT_EQ(treeSnapshot(mirror), mirrorBefore);
}

}  // namespace
}  // namespace tarnwick
