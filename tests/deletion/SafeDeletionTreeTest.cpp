#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>

#include "deletion/CredentialMatcher.h"
#include "deletion/ReportExpectations.h"
#include "deletion/SafeDeletionEngine.h"
#include "platform/SystemError.h"
#include "platform/UniqueFd.h"
#include "support/DeepChain.h"
#include "support/ScratchHome.h"
#include "support/TreeSnapshot.h"
#include "support/UnremovableFolder.h"

namespace tarnwick {
namespace {

using testing::chainPath;
using testing::exists;
using testing::listsOf;
using testing::makeDirectories;
using testing::removedWhole;
using testing::ScratchDirectory;
using testing::treeSnapshot;
using testing::unmeasured;
using testing::writeFile;

void makeChain(const std::string& root, int depth, const std::string& name) {
    ASSERT_TRUE(testing::makeChain(root, depth, name, {"leaf", "auth.json"}));
}

void makeWide(const std::string& root, int count) {
    makeDirectories(root);
    UniqueFd directory(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (int i = 0; i < count; ++i) {
        std::string name = "entry-" + std::to_string(i);
        UniqueFd fd(openat(directory.get(), name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        ASSERT_TRUE(fd.valid());
    }
}

TEST(SafeDeletionTree, TenThousandLevelsDeepWithEitherShieldSetting) {
    SafeDeletionEngine engine;
    for (bool shield : {false, true}) {
        ScratchDirectory dir("deep");
        std::string target = dir / "t";
        makeChain(target, 10000, "d");
        auto report = engine.deleteItem(target, shield);
        if (!shield) {
            EXPECT_EQ(unmeasured(report), removedWhole(target, 10003));
            EXPECT_FALSE(exists(target));
        } else {
            // The credential at the bottom keeps its whole chain of parents.
            std::string expected = target;
            for (int i = 0; i < 10000; ++i) expected += "/d";
            EXPECT_EQ(report.preserved, std::vector<std::string>{expected + "/auth.json"});
            EXPECT_EQ(report.removed, std::vector<std::string>{expected + "/leaf"});
            EXPECT_TRUE(report.failures.empty());
            // Path-based clean-up cannot reach this deep; the engine can.
            EXPECT_EQ(unmeasured(engine.deleteItem(target, false)), removedWhole(target, 10002));
        }
    }
}

TEST(SafeDeletionTree, HundredThousandEntriesInOneDirectory) {
    SafeDeletionEngine engine;
    for (bool shield : {false, true}) {
        ScratchDirectory dir("wide");
        std::string target = dir / "t";
        makeWide(target, 100000);
        auto report = engine.deleteItem(target, shield);
        EXPECT_EQ(unmeasured(report), removedWhole(target, 100001)) << shield;
        EXPECT_FALSE(exists(target));
    }
}

TEST(SafeDeletionTree, NamesAreBytes) {
    const std::string names[] = {"not-utf8-\xFF\xFE", "line\nbreak", std::string(255, 'n'),
                                 " leading space",    "-rf",         "*"};
    SafeDeletionEngine engine;
    for (const auto& name : names) {
        ScratchDirectory dir("bytes");
        std::string data = dir / "data";
        writeFile(data + "/" + name + "/inside");
        std::string key = name.substr(0, 200) + ".key";
        writeFile(data + "/" + key);
        auto kept = engine.deleteItem(data, true, {}, true);
        EXPECT_EQ(kept.preserved.size(), 2u) << name;
        for (const auto& path : kept.preserved) EXPECT_TRUE(exists(path)) << path;
        auto partly = engine.deleteItem(data, true);
        EXPECT_EQ(partly.removed, std::vector<std::string>{data + "/" + name}) << name;
        EXPECT_EQ(partly.preserved, std::vector<std::string>{data + "/" + key}) << name;
        EXPECT_EQ(unmeasured(engine.deleteItem(data, false)), removedWhole(data, 2)) << name;
    }
}

TEST(SafeDeletionTree, PathsLongerThanPathMaxBelowTheTarget) {
    ScratchDirectory dir("long");
    std::string target = dir / "t";
    std::string name(255, 'x');
    makeChain(target, 40, name);  // about 10 KB of path below the target
    SafeDeletionEngine engine;
    auto kept = engine.deleteItem(target, true, {}, true);
    ASSERT_EQ(kept.preserved.size(), 2u);  // leaf and auth.json, each listed beside the credential
    for (const auto& path : kept.preserved) EXPECT_GT(path.size(), static_cast<size_t>(PATH_MAX));
    EXPECT_EQ(unmeasured(engine.deleteItem(target, false)), removedWhole(target, 43));
}

// Random trees with credential names, links pointing in and out, and empty directories.
TEST(SafeDeletionTree, RandomTreesKeepEverythingTheRulesProtect) {
    const std::string names[] = {"a", "b", "auth.json", ".env", "notes", "x.key", ".ssh", "token.txt", "cfg"};
    CredentialMatcher matcher;
    std::mt19937 random(20261218);
    for (int round = 0; round < 150; ++round) {
        ScratchDirectory dir("random");
        std::string outside = dir / "outside", target = dir / "target";
        writeFile(outside + "/precious/file");
        makeDirectories(target);
        std::vector<std::string> directories{target};
        for (int i = 0; i < 40; ++i) {
            std::string parent = directories[random() % directories.size()];
            std::string path =
                parent + "/" + names[random() % std::size(names)] + std::to_string(random() % 3);
            if (exists(path)) continue;
            switch (random() % 5) {
                case 0:
                    makeDirectories(path);
                    directories.push_back(path);
                    break;
                case 1: ASSERT_EQ(symlink(outside.c_str(), path.c_str()), 0); break;
                case 2:
                    ASSERT_EQ(symlink(directories[random() % directories.size()].c_str(), path.c_str()), 0);
                    break;
                default: writeFile(path, "data"); break;
            }
        }
        std::vector<std::string> explicitCredentials{directories[random() % directories.size()] + "/b1"};
        bool shield = random() % 4 != 0, keepUncertain = random() % 2 == 0;
        auto outsideBefore = treeSnapshot(outside);
        auto before = treeSnapshot(target);

        auto report = SafeDeletionEngine().deleteItem(target, shield, explicitCredentials, keepUncertain);
        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_TRUE(report.failures.empty());
        EXPECT_EQ(treeSnapshot(outside), outsideBefore);
        for (const auto& list : {report.removed.paths(), report.preserved}) {
            for (const auto& path : list) EXPECT_EQ(path.rfind(target, 0), 0u) << path;
        }
        if (!exists(target)) {
            EXPECT_EQ(listsOf(report), (DeletionReport{{target}, {}, {}}));
        }
        EXPECT_EQ(report.preservationReasons.size(), report.preserved.size());
        for (const auto& path : report.preserved)
            EXPECT_EQ(report.preservationReasons.count(path), 1u) << path;
        if (!shield) {
            EXPECT_FALSE(exists(target));
            continue;
        }
        for (std::string entry : before) {
            if (!entry.empty() && (entry.back() == '/' || entry.back() == '@')) entry.pop_back();
            std::string path = target + "/" + entry;
            bool isExplicit =
                path == explicitCredentials[0] || path.rfind(explicitCredentials[0] + "/", 0) == 0;
            if (matcher.isCredential(path) || isExplicit) {
                EXPECT_TRUE(exists(path)) << path;
            }
        }
    }
}

TEST(SafeDeletionTree, UnremovableItemsAreFailuresAndTheWalkGoesOn) {
    ScratchDirectory dir("fault");
    std::string target = dir / "target";
    writeFile(target + "/before");
    testing::UnremovableFolder locked(target + "/locked");
    writeFile(target + "/z-after");
    if (!locked.staged()) GTEST_SKIP() << "cannot stage a read-only folder here";
    auto report = SafeDeletionEngine().deleteItem(target, true);
    EXPECT_EQ(report.failures.size(), 3u);
    for (const auto& failure : report.failures) {
        EXPECT_EQ(failure.rfind(target + "/locked/", 0), 0u) << failure;
        EXPECT_NE(failure.find(": "), std::string::npos);
    }
    EXPECT_FALSE(exists(target + "/before"));
    EXPECT_FALSE(exists(target + "/z-after"));

    // With the Shield off the report names each item that stayed, not just the target.
    auto off = SafeDeletionEngine().deleteItem(target, false);
    std::vector<std::string> stayed;
    for (const auto& failure : off.failures) stayed.push_back(failure.substr(0, failure.find(": ")));
    std::sort(stayed.begin(), stayed.end());
    EXPECT_EQ(stayed, (std::vector<std::string>{target + "/locked/one", target + "/locked/sub/three",
                                                target + "/locked/two"}));
    EXPECT_TRUE(off.removed.empty());
    EXPECT_EQ(off.removedItemCount, 0u) << "before and z-after went with the Shield on already";
}

TEST(SafeDeletionTree, PartialRemovalCountsWhatWentAndNamesWhatStayed) {
    for (bool shield : {false, true}) {
        ScratchDirectory dir("fault");
        std::string target = dir / "target";
        for (int i = 0; i < 1000; ++i) writeFile(target + "/files/f" + std::to_string(i));
        testing::UnremovableFolder locked(target + "/locked");
        if (!locked.staged()) GTEST_SKIP() << "cannot stage a read-only folder here";
        auto report = SafeDeletionEngine().deleteItem(target, shield);
        SCOPED_TRACE(shield ? "shield on" : "shield off");
        EXPECT_EQ(report.removedItemCount, 1001u) << "1,000 files and their folder";
        EXPECT_EQ(report.removed,
                  shield ? std::vector<std::string>{target + "/files"} : std::vector<std::string>{});
        EXPECT_TRUE(report.changedAnything());
        ASSERT_EQ(report.failures.size(), 3u);
        std::string expected =
            target + "/locked/one: " + systemErrorDescription(geteuid() == 0 ? EPERM : EACCES);
        EXPECT_NE(std::find(report.failures.begin(), report.failures.end(), expected), report.failures.end())
            << report.failures[0];
        EXPECT_FALSE(exists(target + "/files"));
    }
}

TEST(SafeDeletionTree, DeeperThanPathMaxWithEitherShieldSetting) {
    // 3,000 levels of "d", each with a file: 6 KB of path, far past PATH_MAX.
    for (bool shield : {false, true}) {
        ScratchDirectory dir("deep");
        std::string target = dir / "t";
        ASSERT_TRUE(testing::makeChain(target, 3000, "d", {"leaf"}, {"f"}));
        auto report = SafeDeletionEngine().deleteItem(target, shield);
        EXPECT_EQ(unmeasured(report), removedWhole(target, 3000 * 2 + 2)) << shield;
        EXPECT_FALSE(exists(target));
    }
}

// How much the peak memory of a child process grows while it runs `work`, in KiB; -1 when the
// work failed. A child, so that nothing this process did before counts.
long childPeakGrowthKiB(const std::function<bool()>& work) {
    int channel[2];
    if (pipe(channel) != 0) return -1;
    pid_t child = fork();
    if (child == 0) {
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        long growth = work() ? 0 : -1;
        getrusage(RUSAGE_SELF, &after);
        if (growth == 0) growth = after.ru_maxrss - before.ru_maxrss;
        _exit(write(channel[1], &growth, sizeof growth) == sizeof growth ? 0 : 1);
    }
    close(channel[1]);
    long growth = -1;
    if (child < 0 || read(channel[0], &growth, sizeof growth) != sizeof growth) growth = -1;
    close(channel[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    return growth;
}

TEST(SafeDeletionTree, DeepWalkHoldsNoFullPathPerEntry) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer holds freed memory in quarantine: peak memory says nothing here";
#endif
    // 5,000 levels with 8 files each, removed with the Shield on. Names differ per level, so about
    // half of them are listed before the next level. Holding the full path of each file removed
    // above the deepest folder until its own folder ends would take some 100 MB; names take a few.
    ScratchDirectory dir("deep");
    std::string target = dir / "t";
    ASSERT_TRUE(testing::makeChainWith(target, 5000, "d", {}, [](int level) {
        std::vector<std::string> files;
        for (int i = 0; i < 8; ++i)
            files.push_back("file-" + std::to_string(level) + "-" + std::to_string(i));
        return files;
    }));
    long growth = childPeakGrowthKiB([&] {
        return unmeasured(SafeDeletionEngine().deleteItem(target, true)) ==
               removedWhole(target, 5000 * 9 + 1);
    });
    ASSERT_GE(growth, 0) << "the tree was not removed whole";
    EXPECT_LT(growth, 32 * 1024) << "peak memory grew by " << growth << " KiB";
    EXPECT_FALSE(exists(target));
}

TEST(SafeDeletionTree, AKeyKeptAtTheBottomOfADeepTreeCostsMemoryLinearInDepth) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer holds freed memory in quarantine: peak memory says nothing here";
#endif
    // 5,000 levels of a 19-byte name, a file in each and a key at the bottom: every folder stays,
    // and each level's file is reported. Their full paths would take some 240 MB; names take a few.
    ScratchDirectory dir("deep");
    std::string target = dir / "t";
    const std::string level = "a-longer-level-name";
    ASSERT_TRUE(testing::makeChain(target, 5000, level, {"id_rsa"}, {"f"}));
    long growth = childPeakGrowthKiB([&] {
        auto report = SafeDeletionEngine().deleteItem(target, true);
        return report.removed.size() == 5000 && report.preserved.size() == 1 && report.succeeded();
    });
    ASSERT_GE(growth, 0) << "the run did not report each level's file and the key";
    EXPECT_LT(growth, 32 * 1024) << "peak memory grew by " << growth << " KiB";
}

TEST(SafeDeletionTree, CredentialAtTheBottomOfADeepTreeIsKeptWithItsFullPath) {
    ScratchDirectory dir("deep");
    std::string target = dir / "t";
    ASSERT_TRUE(testing::makeChain(target, 3000, "d", {"auth.json", "notes.txt"}, {"f"}));
    auto report = SafeDeletionEngine().deleteItem(target, true);
    std::string bottom = chainPath(target, 3000, "d");
    ASSERT_GT(bottom.size(), static_cast<size_t>(PATH_MAX));
    EXPECT_EQ(report.preserved, std::vector<std::string>{bottom + "/auth.json"});
    EXPECT_EQ(report.preservationReasons.count(bottom + "/auth.json"), 1u);
    EXPECT_EQ(report.preservationReasons[bottom + "/auth.json"].rfind("credential", 0), 0u);
    EXPECT_TRUE(report.failures.empty());
    // Each level's file went, listed under its own folder, and so did the note beside the key.
    std::vector<std::string> expected{bottom + "/notes.txt"};
    for (int level = 1; level <= 3000; ++level) expected.push_back(chainPath(target, level, "d") + "/f");
    std::sort(expected.begin(), expected.end());
    auto removed = report.removed.paths();
    std::sort(removed.begin(), removed.end());
    EXPECT_TRUE(removed == expected) << removed.size() << " removed entries";
    EXPECT_EQ(report.removedItemCount, 3001u);
    EXPECT_EQ(unmeasured(SafeDeletionEngine().deleteItem(target, false)), removedWhole(target, 3002));
}

}  // namespace
}  // namespace tarnwick
