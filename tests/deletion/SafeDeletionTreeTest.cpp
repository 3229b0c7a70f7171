#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <random>

#include "deletion/CredentialMatcher.h"
#include "deletion/SafeDeletionEngine.h"
#include "platform/UniqueFd.h"
#include "support/ScratchHome.h"
#include "support/TreeSnapshot.h"
#include "support/UnremovableFolder.h"

namespace tarnwick {
namespace {

using testing::exists;
using testing::makeDirectories;
using testing::ScratchDirectory;
using testing::treeSnapshot;
using testing::writeFile;

// A chain of `depth` directories named `name` below `root`, built through descriptors because its
// full path is far longer than PATH_MAX. A file "leaf" (and "auth.json") sits at the bottom.
void makeChain(const std::string& root, int depth, const std::string& name) {
    makeDirectories(root);
    UniqueFd current(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(current.valid());
    for (int i = 0; i < depth; ++i) {
        ASSERT_EQ(mkdirat(current.get(), name.c_str(), 0755), 0) << "level " << i;
        UniqueFd next(openat(current.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(next.valid());
        current = std::move(next);
    }
    for (const char* file : {"leaf", "auth.json"}) {
        UniqueFd fd(openat(current.get(), file, O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        ASSERT_TRUE(fd.valid());
    }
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
            EXPECT_EQ(report, (DeletionReport{{target}, {}, {}}));
            EXPECT_FALSE(exists(target));
        } else {
            // The credential at the bottom keeps its whole chain of parents.
            std::string expected = target;
            for (int i = 0; i < 10000; ++i) expected += "/d";
            EXPECT_EQ(report.preserved, std::vector<std::string>{expected + "/auth.json"});
            EXPECT_EQ(report.removed, std::vector<std::string>{expected + "/leaf"});
            EXPECT_TRUE(report.failures.empty());
            // Path-based clean-up cannot reach this deep; the engine can.
            EXPECT_EQ(engine.deleteItem(target, false), (DeletionReport{{target}, {}, {}}));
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
        EXPECT_EQ(report, (DeletionReport{{target}, {}, {}})) << shield;
        EXPECT_FALSE(exists(target));
    }
}

TEST(SafeDeletionTree, NamesAreBytes) {
    const std::string names[] = {"not-utf8-\xFF\xFE", "line\nbreak", std::string(255, 'n'), " leading space",
                                 "-rf", "*"};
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
        EXPECT_EQ(engine.deleteItem(data, false), (DeletionReport{{data}, {}, {}})) << name;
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
    EXPECT_EQ(engine.deleteItem(target, false), (DeletionReport{{target}, {}, {}}));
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
            std::string path = parent + "/" + names[random() % std::size(names)] + std::to_string(random() % 3);
            if (exists(path)) continue;
            switch (random() % 5) {
                case 0: makeDirectories(path); directories.push_back(path); break;
                case 1: ASSERT_EQ(symlink(outside.c_str(), path.c_str()), 0); break;
                case 2: ASSERT_EQ(symlink(directories[random() % directories.size()].c_str(), path.c_str()), 0); break;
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
        for (const auto& list : {report.removed, report.preserved}) {
            for (const auto& path : list) EXPECT_EQ(path.rfind(target, 0), 0u) << path;
        }
        if (!exists(target)) {
            EXPECT_EQ(report, (DeletionReport{{target}, {}, {}}));
        }
        if (!shield) {
            EXPECT_FALSE(exists(target));
            continue;
        }
        for (std::string entry : before) {
            if (!entry.empty() && (entry.back() == '/' || entry.back() == '@')) entry.pop_back();
            std::string path = target + "/" + entry;
            bool isExplicit = path == explicitCredentials[0] || path.rfind(explicitCredentials[0] + "/", 0) == 0;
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

    auto off = SafeDeletionEngine().deleteItem(target, false);
    ASSERT_EQ(off.failures.size(), 1u);
    EXPECT_EQ(off.failures[0].rfind(target + ": ", 0), 0u) << off.failures[0];
}

}  // namespace
}  // namespace tarnwick
