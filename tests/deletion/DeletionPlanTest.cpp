// The engine's plan against its run on the same trees: the run removes exactly what the plan said,
// keeps exactly what it said, and the plan's sizes are those of what went.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <functional>
#include <map>
#include <set>

#include "deletion/SafeDeletionEngine.h"
#include "support/ScratchHome.h"
#include "support/TreeSnapshot.h"
#include "support/TreeState.h"

namespace tarnwick {
namespace {

using testing::ScratchDirectory;
using testing::writeFile;

struct Inode {
    std::uint64_t onDisk;
    std::uint64_t apparent;
};

// Every inode below (and at) `root` by path, as lstat sees it now.
std::map<std::string, std::pair<std::uint64_t, Inode>> inodesBelow(const std::string& root) {
    std::map<std::string, std::pair<std::uint64_t, Inode>> inodes;
    for (const auto& [relative, ignored] : testing::treeState(root)) {
        std::string path = relative == "." ? root : root + "/" + relative;
        struct stat info;
        if (lstat(path.c_str(), &info) != 0) continue;
        inodes[path] = {
            static_cast<std::uint64_t>(info.st_ino),
            {static_cast<std::uint64_t>(info.st_blocks) * 512U, static_cast<std::uint64_t>(info.st_size)}};
    }
    return inodes;
}

struct Tree {
    const char* name;
    bool shield;
    bool keepUncertain;
    std::function<void(const std::string& target, const std::string& outside)> plant;
    /// Paths (relative to the target) the plan must keep, with the start of their reason.
    std::map<std::string, std::string> kept;
    /// Credentials the plan must find inside a folder it keeps whole.
    std::set<std::string> credentialsInside;
    /// Whether the run frees less than it removes (a name of an inode stays elsewhere).
    bool sharedWithOutside = false;
};

const Tree kTrees[] = {
    {"Credentials at several depths",
     true,
     false,
     [](const std::string& t, const std::string&) {
         writeFile(t + "/auth.json", "{\"token\":1}");
         writeFile(t + "/a/b/.credentials.json", "{}");
         writeFile(t + "/a/b/cache.bin", std::string(20000, 'c'));
         writeFile(t + "/a/c/notes.txt", "n");
         writeFile(t + "/x/y/z/id_ed25519", "-----BEGIN OPENSSH PRIVATE KEY-----");
         writeFile(t + "/x/y/z/blob", std::string(9000, 'b'));
     },
     {{"auth.json", "credential: "},
      {"a/b/.credentials.json", "credential: "},
      {"x/y/z/id_ed25519", "credential: "}},
     {}},
    {"Hard links inside and outside the tree",
     true,
     false,
     [](const std::string& t, const std::string& outside) {
         writeFile(t + "/a/weights", std::string(64 * 1024, 'w'));
         testing::makeDirectories(t + "/b");
         ASSERT_EQ(link((t + "/a/weights").c_str(), (t + "/b/same-weights").c_str()), 0);
         writeFile(t + "/c/shared", std::string(32 * 1024, 's'));
         ASSERT_EQ(link((t + "/c/shared").c_str(), (outside + "/still-here").c_str()), 0);
     },
     {},
     {},
     true},
    {"Blobs shared between two model folders, the Shield off",
     false,
     false,
     [](const std::string& t, const std::string&) {
         writeFile(t + "/blobs/sha256-1", std::string(48 * 1024, '1'));
         testing::makeDirectories(t + "/tags/llama3-8b");
         testing::makeDirectories(t + "/tags/llama3-latest");
         ASSERT_EQ(link((t + "/blobs/sha256-1").c_str(), (t + "/tags/llama3-8b/model").c_str()), 0);
         ASSERT_EQ(link((t + "/blobs/sha256-1").c_str(), (t + "/tags/llama3-latest/model").c_str()), 0);
         writeFile(t + "/auth.json", "{}");  // the Shield is off: it goes too
     },
     {},
     {}},
    {"A wide tree the pool removes, the Shield off, a hard link of it outside",
     false,
     false,
     [](const std::string& t, const std::string& outside) {
         for (int folder = 0; folder < 50; ++folder) {
             for (int file = 0; file < 100; ++file)
                 writeFile(t + "/f" + std::to_string(folder) + "/" + std::to_string(file),
                           std::string(static_cast<size_t>(file * 100), 'x'));
         }
         ASSERT_EQ(link((t + "/f3/99").c_str(), (outside + "/kept-name").c_str()), 0);
         ASSERT_EQ(link((t + "/f4/99").c_str(), (t + "/f5/same").c_str()), 0);
     },
     {},
     {},
     true},
    {"A kept uncertain tree holding a key",
     true,
     true,
     [](const std::string& t, const std::string&) {
         writeFile(t + "/models/blobs/sha256-2", std::string(30000, 'm'));
         writeFile(t + "/models/manifests/library/llama3/latest", "{}");
         writeFile(t + "/id_ed25519", "-----BEGIN OPENSSH PRIVATE KEY-----");
         writeFile(t + "/history", "h");
     },
     {{"models", "uncertain data"}, {"id_ed25519", "credential: "}, {"history", "uncertain data"}},
     {}},
    {"A credential folder kept whole, with keys inside",
     true,
     false,
     [](const std::string& t, const std::string&) {
         writeFile(t + "/.ssh/id_ed25519", "-----BEGIN OPENSSH PRIVATE KEY-----");
         writeFile(t + "/.ssh/known_hosts", "host");
         writeFile(t + "/.ssh/deep/credentials.json", "{}");
         writeFile(t + "/log.txt", std::string(5000, 'l'));
     },
     {{".ssh", "credential: SSH folder"}},
     {".ssh/id_ed25519", ".ssh/deep/credentials.json"}},
};

class DeletionPlanTest : public ::testing::TestWithParam<Tree> {};

TEST_P(DeletionPlanTest, TheRunRemovesAndKeepsExactlyWhatThePlanSaid) {
    const Tree& tree = GetParam();
    ScratchDirectory dir("plan");
    std::string target = dir / "target";
    std::string outside = dir / "outside";
    testing::makeDirectories(outside);
    tree.plant(target, outside);
    SafeDeletionEngine engine;

    auto before = testing::treeState(dir.path());
    auto inodes = inodesBelow(target);
    InodeLedger ledger;
    DeletionPlan plan = engine.planItem(target, tree.shield, {}, tree.keepUncertain, ledger);
    EXPECT_EQ(testing::treeState(dir.path()), before) << "planning changed the tree";
    EXPECT_EQ(plan.kind(), "folder");
    EXPECT_TRUE(plan.report.failures.empty());

    std::map<std::string, std::string> kept;
    for (const auto& path : plan.report.preserved) {
        kept[path.substr(target.size() + 1)] = plan.report.preservationReasons.at(path);
        EXPECT_EQ(plan.report.preservedSizes.count(path), 1U) << path;
    }
    ASSERT_EQ(kept.size(), tree.kept.size());
    for (const auto& [path, reason] : tree.kept) {
        ASSERT_EQ(kept.count(path), 1U) << path;
        EXPECT_EQ(kept[path].rfind(reason, 0), 0U) << path << ": " << kept[path];
    }
    std::set<std::string> inside;
    for (const auto& [path, reason] : plan.report.credentialsInside)
        inside.insert(path.substr(target.size() + 1));
    EXPECT_EQ(inside, tree.credentialsInside);

    DeletionReport run = engine.deleteItem(target, tree.shield, {}, tree.keepUncertain);
    EXPECT_EQ(run.removed, plan.report.removed);
    EXPECT_EQ(run.preserved, plan.report.preserved);
    EXPECT_EQ(run.preservationReasons, plan.report.preservationReasons);
    EXPECT_EQ(run.removedItemCount, plan.report.removedItemCount);
    EXPECT_EQ(run.failures, plan.report.failures);
    EXPECT_EQ(plan.report.removedSize.items, plan.report.removedItemCount);

    // What went is what the plan sized, each inode once; what it kept is all there.
    std::set<std::uint64_t> seen;
    ByteSizes gone;
    for (const auto& [path, inode] : inodes) {
        if (testing::exists(path) || !seen.insert(inode.first).second) continue;
        gone.apparent += inode.second.apparent;
        gone.onDisk += inode.second.onDisk;
    }
    EXPECT_EQ(plan.report.removedSize.apparent, gone.apparent);
    EXPECT_EQ(plan.report.removedSize.onDisk, gone.onDisk);
    for (const auto& path : plan.report.preserved) EXPECT_TRUE(testing::exists(path)) << path;
    for (const auto& path : plan.report.removed) EXPECT_FALSE(testing::exists(path)) << path;
    for (const auto& [path, inode] : inodes) {
        bool underKept = false;
        for (const auto& keep : plan.report.preserved) {
            underKept =
                underKept || path == keep || path.rfind(keep + "/", 0) == 0 || keep.rfind(path + "/", 0) == 0;
        }
        if (!underKept) {
            EXPECT_FALSE(testing::exists(path)) << path << " stayed without the plan keeping it";
        }
    }
    // What the run counted as it removed is what the plan said it frees.
    EXPECT_EQ(run.freedOnDisk, ledger.freedOnDisk());
    if (tree.sharedWithOutside) {
        EXPECT_LT(ledger.freedOnDisk(), ledger.removedOnDisk());
    } else {
        EXPECT_EQ(ledger.freedOnDisk(), ledger.removedOnDisk());
    }
}

INSTANTIATE_TEST_SUITE_P(Trees, DeletionPlanTest, ::testing::ValuesIn(kTrees),
                         [](const ::testing::TestParamInfo<Tree>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c) {
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             }
                             return name;
                         });

TEST(DeletionPlan, PlansOfAFileALinkAndNothing) {
    ScratchDirectory dir("plan-kinds");
    writeFile(dir / "file", std::string(3000, 'f'));
    ASSERT_EQ(symlink("file", (dir / "link").c_str()), 0);
    SafeDeletionEngine engine;
    InodeLedger ledger;
    auto file = engine.planItem(dir / "file", true, {}, false, ledger);
    EXPECT_EQ(file.kind(), "file");
    EXPECT_EQ(file.report.removed, std::vector<std::string>{dir / "file"});
    EXPECT_EQ(file.report.removedSize.apparent, 3000U);
    auto link = engine.planItem(dir / "link", true, {}, false, ledger);
    EXPECT_EQ(link.kind(), "link");
    auto missing = engine.planItem(dir / "nothing", true, {}, false, ledger);
    EXPECT_EQ(missing.kind(), "missing");
    EXPECT_EQ(missing.report, DeletionReport{});
    // The same file planned twice in one plan counts once.
    auto again = engine.planItem(dir / "file", true, {}, false, ledger);
    EXPECT_EQ(again.report.removedSize.apparent, 0U);
    EXPECT_TRUE(testing::exists(dir / "file") && testing::exists(dir / "link"));
    // A refused path plans the refusal the run would give.
    auto relative = engine.planItem("relative/path", true, {}, false, ledger);
    EXPECT_EQ(relative.report.failures, engine.deleteItem("relative/path", true).failures);
}

// Several targets planned in one plan, then run in order: each target's plan is what the run then
// does to it, after the earlier targets took what they remove.
TEST(DeletionPlan, ALaterTargetIsPlannedWithoutWhatEarlierTargetsTake) {
    struct Target {
        const char* path;  // relative to the scratch folder
        bool shield;
        bool keepUncertain;
    };
    const struct {
        const char* name;
        std::function<void(const std::string&)> plant;
        std::vector<Target> targets;
    } cases[] = {
        {"A tool inside a data folder the Shield keeps, then that folder",
         [](const std::string& d) {
             writeFile(d + "/data/agent/venv/bin/tool", "#!/bin/sh\n");
             writeFile(d + "/data/.env", "KEY=1");
             writeFile(d + "/data/notes.txt", "n");
         },
         {{"data/agent/venv/bin/tool", true, false}, {"data", true, true}}},
        {"A folder, then a file inside it",
         [](const std::string& d) { writeFile(d + "/tree/sub/file", "f"); },
         {{"tree", false, false}, {"tree/sub/file", false, false}}},
        {"The same folder twice",
         [](const std::string& d) { writeFile(d + "/tree/a/b", "b"); },
         {{"tree", false, false}, {"tree", false, false}}},
        {"A hard link's other name stays for the later target",
         [](const std::string& d) {
             writeFile(d + "/one/file", "shared");
             testing::makeDirectories(d + "/two");
             ASSERT_EQ(link((d + "/one/file").c_str(), (d + "/two/file").c_str()), 0);
         },
         {{"one", false, false}, {"two", false, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory dir("plan-order");
        c.plant(dir.path());
        SafeDeletionEngine engine;
        InodeLedger ledger;
        std::vector<DeletionPlan> plans;
        for (const auto& target : c.targets)
            plans.push_back(
                engine.planItem(dir / target.path, target.shield, {}, target.keepUncertain, ledger));
        std::uint64_t planned = 0;
        for (size_t i = 0; i < c.targets.size(); ++i) {
            SCOPED_TRACE(c.targets[i].path);
            const Target& target = c.targets[i];
            DeletionReport run =
                engine.deleteItem(dir / target.path, target.shield, {}, target.keepUncertain);
            EXPECT_EQ(run.removed, plans[i].report.removed);
            EXPECT_EQ(run.preserved, plans[i].report.preserved);
            EXPECT_EQ(run.removedItemCount, plans[i].report.removedItemCount);
            EXPECT_EQ(run.failures, plans[i].report.failures);
            planned += plans[i].report.removedSize.items;
        }
        std::uint64_t counted = 0;
        for (const auto& plan : plans) counted += plan.report.removedItemCount;
        EXPECT_EQ(planned, counted) << "each item the run removes is counted once";
    }
}

}  // namespace
}  // namespace tarnwick

namespace tarnwick {
namespace {

// With the Shield off the pool plans a plain tree; the one-thread walk (which a test hook forces)
// gives the same report and the same ledger figures, folders of one chunk and of many alike.
TEST(DeletionPlanPool, ThePoolsPlanIsTheOneThreadWalksPlan) {
    ScratchDirectory dir("pool-plan");
    std::string target = dir / "target";
    for (int folder = 0; folder < 30; ++folder) {
        for (int file = 0; file < 60; ++file)
            writeFile(target + "/f" + std::to_string(folder) + "/" + std::to_string(file),
                      std::string(static_cast<size_t>(file * 300), 'x'));
    }
    for (int file = 0; file < 5000; ++file) writeFile(target + "/flat/" + std::to_string(file), "y");
    ASSERT_EQ(link((target + "/f1/59").c_str(), (dir / "outside").c_str()), 0);
    ASSERT_EQ(link((target + "/f2/59").c_str(), (target + "/flat/same").c_str()), 0);
    ASSERT_EQ(symlink("../f3", (target + "/f4/up").c_str()), 0);
    SafeDeletionEngine::Hooks oneThread;
    oneThread.afterOpeningDirectory = [](const std::string&) {};
    InodeLedger pooled, walked;
    DeletionPlan byPool = SafeDeletionEngine().planItem(target, false, {}, false, pooled);
    DeletionPlan byWalk =
        SafeDeletionEngine(CredentialMatcher(), oneThread).planItem(target, false, {}, false, walked);
    EXPECT_EQ(byPool, byWalk);
    EXPECT_EQ(byPool.report.removedItemCount, 30U * 61 + 5002 + 1 + 1);
    EXPECT_EQ(pooled.freedOnDisk(), walked.freedOnDisk());
    EXPECT_EQ(pooled.removedOnDisk(), walked.removedOnDisk());
    EXPECT_LT(pooled.freedOnDisk(), pooled.removedOnDisk()) << "a name of one file stays outside";
}

}  // namespace
}  // namespace tarnwick
