#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <thread>

#include "deletion/SafeDeletionEngine.h"
#include "support/LinkSwaps.h"
#include "support/ScratchHome.h"
#include "support/TreeSnapshot.h"
#include "trash/TrashTestSupport.h"

namespace tarnwick {
namespace {

using testing::exists;
using testing::makeTarget;
using testing::makeVictim;
using testing::removeTree;
using testing::ScratchDirectory;
using testing::swapBack;
using testing::swapForLink;
using testing::TrashHome;
using testing::treeSnapshot;
using testing::writeFile;

TEST(TrashRace, FolderSwappedForALinkMovesOnlyTheLink) {
    for (bool shield : {false, true}) {
        ScratchDirectory dir("race");
        TrashHome home(dir.path());
        std::string victim = dir / "victim", target = dir / "target";
        makeVictim(victim);
        makeTarget(target);
        auto victimBefore = treeSnapshot(victim);
        // Shield off: the target itself is swapped; Shield on: a folder inside it.
        std::string swapped = shield ? target + "/sub" : target;
        auto session = home.session([&](const std::string& stage) {
            if (stage == "reserved") swapForLink(swapped, victim);
        });
        (void)SafeDeletionEngine().movingToTrash(session).deleteItem(target, shield);
        EXPECT_EQ(treeSnapshot(victim), victimBefore) << "shield " << shield;
        // Moved aside inside the target it is part of the target; outside it, it stays untouched.
        if (!shield) {
            EXPECT_TRUE(exists(target + ".aside/sub/f0"));
        }
        EXPECT_FALSE(exists(swapped)) << "the link itself went to the Trash";
    }
}

TEST(TrashRace, AncestorSwappedForALinkMovesTheRealTarget) {
    for (bool shield : {false, true}) {
        ScratchDirectory dir("race");
        TrashHome home(dir.path());
        std::string victim = dir / "victim";
        makeTarget(victim + "/target");
        auto victimBefore = treeSnapshot(victim);
        std::string parent = dir / "parent";
        std::string target = parent + "/target";
        makeTarget(target);
        auto session = home.session([&](const std::string& stage) {
            if (stage == "reserved") swapForLink(parent, victim);
        });
        auto report = SafeDeletionEngine().movingToTrash(session).deleteItem(target, shield);
        EXPECT_EQ(treeSnapshot(victim), victimBefore) << "shield " << shield;
        EXPECT_FALSE(exists(parent + ".aside/target/sub")) << "the real target moved";
    }
}

// With the Shield on no round takes a credential ("auth.json", the explicit "other/h") to the trash.
TEST(TrashRace, ConcurrentSwapsOverManyRoundsMoveNothingFromOutside) {
    ScratchDirectory dir("race");
    TrashHome home(dir.path());
    int leaked = 0;
    testing::expectNothingOutsideChangesUnderSwaps(
        dir.path(), 200, [&](const std::string& target, int round) {
            bool shield = round % 2 == 0;
            (void)SafeDeletionEngine()
                .movingToTrash(home.session())
                .deleteItem(target, shield, {target + "/other/h"}, round % 3 == 0);
            for (const auto& path : treeSnapshot(home.trash() + "/files")) {
                bool credential = path.ends_with("/auth.json") || path.ends_with("/other/h");
                if (shield && credential) ++leaked;
            }
            removeTree(home.trash());
        });
    EXPECT_EQ(leaked, 0) << "credentials taken to the trash";
}

std::string contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The credentials in a trash's files/: names ending in ".env" or "auth.json".
std::set<std::string> credentialsIn(const TrashHome& home) {
    std::set<std::string> found;
    for (const auto& path : treeSnapshot(home.trash() + "/files")) {
        std::string name = path.substr(path.rfind('/') + 1);
        if (name == ".env" || name == "auth.json") found.insert(path);
    }
    return found;
}

// An attack staged once, when the Shield's look that decides whether a folder may go lists `when`
// (inside the target). A target that keeps something holds "keep/auth.json": the look into the
// target as a whole stops there, so the look that decides on "sub" comes after "keep" was listed.
struct StagedAttack {
    const char* name;
    bool keepsSomething;
    const char* when;
    std::function<void(const std::string& target, const std::string& dir)> act;
    const char* credential;  // where the attacker's credential must be afterwards, inside the target
};

TEST(TrashRace, WhatChangesAfterTheShieldsLookNeverTakesACredentialToTheTrash) {
    const StagedAttack attacks[] = {
        {"folder swapped for one holding a credential", true, "/sub/deeper",
         [](const std::string& target, const std::string& dir) {
             writeFile(dir + "/decoy/.env", "planted");
             writeFile(dir + "/decoy/x", "x");
             ASSERT_EQ(std::rename((target + "/sub").c_str(), (dir + "/original-sub").c_str()), 0);
             ASSERT_EQ(std::rename((dir + "/decoy").c_str(), (target + "/sub").c_str()), 0);
         },
         "/sub/.env"},
        {"credential written into a folder looked through already", true, "/sub/deeper",
         [](const std::string& target, const std::string&) { writeFile(target + "/sub/.env", "planted"); },
         "/sub/.env"},
        {"credential written into a target that keeps nothing", false, "/sub/deeper",
         [](const std::string& target, const std::string&) { writeFile(target + "/.env", "planted"); },
         "/.env"},
    };
    for (const auto& attack : attacks) {
        ScratchDirectory dir("race");
        TrashHome home(dir.path());
        std::string target = dir / "target";
        for (int i = 0; i < 3; ++i) writeFile(target + "/sub/f" + std::to_string(i));
        writeFile(target + "/sub/deeper/g");
        if (attack.keepsSomething) writeFile(target + "/keep/auth.json", "mine");
        bool keepListed = false, staged = false;
        SafeDeletionEngine::Hooks hooks;
        hooks.afterOpeningDirectory = [&](const std::string& path) {
            keepListed |= path == target + "/keep";
            if (staged || path != target + attack.when || (attack.keepsSomething && !keepListed)) return;
            staged = true;
            attack.act(target, dir.path());
        };
        auto report = SafeDeletionEngine(CredentialMatcher(), hooks)
                          .movingToTrash(home.session())
                          .deleteItem(target, true);
        ASSERT_TRUE(staged) << attack.name;
        EXPECT_EQ(credentialsIn(home), std::set<std::string>{}) << attack.name;
        EXPECT_EQ(contents(target + attack.credential), "planted") << attack.name;
        if (attack.keepsSomething) {
            EXPECT_EQ(contents(target + "/keep/auth.json"), "mine");
        }
        EXPECT_TRUE(report.failures.empty()) << attack.name << ": " << report.failures.front();
        EXPECT_FALSE(report.trashed.empty()) << attack.name << ": the rest still goes";
        if (std::string(attack.name).find("swapped") != std::string::npos) {
            EXPECT_TRUE(exists(dir / "original-sub/f0")) << "moved out of the target before it went: stays";
        }
    }
}

// An attacker swaps the target's "sub" for a folder holding a credential and back, one rename at a
// time, while the Shield-on move runs; no round may take the credential into the trash.
TEST(TrashRace, ConcurrentSwapsForAFolderHoldingACredentialMoveNoCredentialOverManyRounds) {
    ScratchDirectory dir("race");
    TrashHome home(dir.path());
    std::string target = dir / "target", sub = target + "/sub";
    std::string decoy = dir / "decoy", held = dir / "held";
    std::mutex lock;
    std::atomic<bool> done = false;
    bool swapped = false;
    auto swapBackDecoy = [&] {
        if (swapped && std::rename(sub.c_str(), decoy.c_str()) == 0) {
            (void)std::rename(held.c_str(), sub.c_str());
            swapped = false;
        }
    };
    std::thread attacker([&] {
        while (!done) {
            std::lock_guard guard(lock);
            if (swapped) {
                swapBackDecoy();
            } else if (std::rename(sub.c_str(), held.c_str()) == 0) {
                if (std::rename(decoy.c_str(), sub.c_str()) == 0) {
                    swapped = true;
                } else {
                    (void)std::rename(held.c_str(), sub.c_str());
                }
            }
        }
    });
    int leaked = 0;
    for (int round = 0; round < 300; ++round) {
        {
            std::lock_guard guard(lock);
            swapped = false;
            for (const auto& path : {target, decoy, held}) removeTree(path);
            removeTree(home.trash());
            makeTarget(target);
            writeFile(decoy + "/.env", "planted");
            writeFile(decoy + "/x", "x");
        }
        (void)SafeDeletionEngine().movingToTrash(home.session()).deleteItem(target, true);
        std::lock_guard guard(lock);
        if (!credentialsIn(home).empty()) ++leaked;
        EXPECT_TRUE(exists(decoy + "/.env") || exists(sub + "/.env") || exists(held + "/.env")) << round;
    }
    done = true;
    attacker.join();
    EXPECT_EQ(leaked, 0) << "rounds that took a credential to the trash";
}

}  // namespace
}  // namespace tarnwick
