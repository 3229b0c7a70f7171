// A target deleted for a plan is deleted only while it is the one the plan saw.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>

#include "deletion/ParallelTreeRemoval.h"
#include "deletion/SafeDeletionEngine.h"
#include "deletion/TrashMove.h"
#include "deletion/TreeWalk.h"
#include "platform/UniqueFd.h"
#include "support/ScratchHome.h"
#include "support/TreeSnapshot.h"
#include "trash/TrashSession.h"
#include "trash/TrashTestSupport.h"

namespace tarnwick {
namespace {

using testing::exists;
using testing::ScratchDirectory;
using testing::treeSnapshot;
using testing::writeFile;

void makeFolder(const std::string& path) {
    writeFile(path + "/a");
    writeFile(path + "/sub/b");
}

struct Replacement {
    const char* name;
    /// Lays out what is planned at `target`.
    std::function<void(const std::string& target)> before;
    /// Puts something else there after the plan, with plain renames (`victim` is free to use).
    std::function<void(const std::string& target, const std::string& victim)> after;
};

const Replacement kReplacements[] = {
    {"A folder renamed away and another renamed in", makeFolder,
     [](const std::string& target, const std::string& victim) {
         makeFolder(victim);
         ASSERT_EQ(std::rename(target.c_str(), (target + ".aside").c_str()), 0);
         ASSERT_EQ(std::rename(victim.c_str(), target.c_str()), 0);
     }},
    {"A folder replaced by a file", makeFolder,
     [](const std::string& target, const std::string& victim) {
         writeFile(victim, "precious");
         ASSERT_EQ(std::rename(target.c_str(), (target + ".aside").c_str()), 0);
         ASSERT_EQ(std::rename(victim.c_str(), target.c_str()), 0);
     }},
    {"A file replaced by another file", [](const std::string& target) { writeFile(target, "planned"); },
     [](const std::string& target, const std::string& victim) {
         writeFile(victim, "precious");
         ASSERT_EQ(std::rename(victim.c_str(), target.c_str()), 0);
     }},
    {"A path planned missing that appears", [](const std::string&) {},
     [](const std::string& target, const std::string& victim) {
         makeFolder(victim);
         ASSERT_EQ(std::rename(victim.c_str(), target.c_str()), 0);
     }},
};

TEST(PlannedIdentity, ATargetReplacedSinceThePlanIsLeftAlone) {
    for (const auto& replacement : kReplacements) {
        for (bool shield : {false, true}) {
            for (bool trash : {false, true}) {
                SCOPED_TRACE(std::string(replacement.name) + (shield ? ", Shield on" : ", Shield off") +
                             (trash ? ", to the Trash" : ""));
                ScratchDirectory dir("planned");
                testing::TrashHome home(dir.path());
                SafeDeletionEngine engine =
                    trash ? SafeDeletionEngine().movingToTrash(home.session()) : SafeDeletionEngine();
                std::string target = dir / "target";
                replacement.before(target);
                InodeLedger ledger;
                TargetIdentity planned = engine.planItem(target, shield, {}, false, ledger).identity;
                replacement.after(target, dir / "victim");
                auto now = treeSnapshot(dir.path());

                auto report = engine.deleteItem(target, planned, shield);
                EXPECT_EQ(report.failures, std::vector<std::string>{target + ": changed since the plan"});
                EXPECT_FALSE(report.succeeded());
                EXPECT_TRUE(report.removed.empty());
                EXPECT_EQ(treeSnapshot(dir.path()), now) << "nothing changed";
            }
        }
    }
}

TEST(PlannedIdentity, TheTargetThePlanSawGoesAndOneGoneMeanwhileIsNoFailure) {
    for (bool shield : {false, true}) {
        ScratchDirectory dir("planned");
        std::string target = dir / "target";
        makeFolder(target);
        SafeDeletionEngine engine;
        InodeLedger ledger;
        TargetIdentity planned = engine.planItem(target, shield, {}, false, ledger).identity;
        auto report = engine.deleteItem(target, planned, shield);
        EXPECT_TRUE(report.succeeded());
        EXPECT_FALSE(exists(target));
        EXPECT_EQ(engine.deleteItem(target, planned, shield), DeletionReport{}) << "gone: nothing to do";
    }
}

TEST(PlannedIdentity, AnEngineConfinedToAPlanActsOnlyOnWhatItNamed) {
    ScratchDirectory dir("planned");
    std::string named = dir / "named", other = dir / "other", swapped = dir / "swapped";
    makeFolder(named);
    makeFolder(other);
    makeFolder(swapped);
    InodeLedger ledger;
    auto planned = std::make_shared<PlannedTargets>();
    for (const auto& path : {named, swapped})
        planned->add(path, SafeDeletionEngine().planItem(path, false, {}, false, ledger).identity);
    ASSERT_EQ(std::rename(other.c_str(), (dir / "spare").c_str()), 0);
    ASSERT_EQ(std::rename(swapped.c_str(), other.c_str()), 0);
    ASSERT_EQ(std::rename((dir / "spare").c_str(), swapped.c_str()), 0);

    SafeDeletionEngine engine = SafeDeletionEngine().confinedTo(planned);
    // Named in another spelling of the same path.
    EXPECT_TRUE(engine.deleteItem(dir.path() + "/./named/", false).succeeded());
    EXPECT_FALSE(exists(named));
    for (const auto& path : {other, swapped}) {
        EXPECT_EQ(engine.deleteItem(path, true).failures,
                  std::vector<std::string>{path + ": changed since the plan"});
        EXPECT_TRUE(exists(path + "/sub/b")) << path;
    }
}

// The walks themselves compare on the descriptor they open, for a swap after the engine's look.
TEST(PlannedIdentity, EachWalkComparesTheDirectoryItOpened) {
    using Walk = std::function<DeletionReport(int parent, const std::string& target, const WalkPolicy& policy,
                                              TrashSession& trash)>;
    const std::pair<const char*, Walk> walks[] = {
        {"the walk", [](int parent, const std::string& target, const WalkPolicy& policy,
                        TrashSession&) { return walkDirectory(parent, "target", target, target, policy); }},
        {"the parallel removal",
         [](int parent, const std::string& target, const WalkPolicy& policy, TrashSession&) {
             return removeTreeInParallel(parent, "target", target, {}, policy.expected);
         }},
        {"the move to the Trash",
         [](int parent, const std::string& target, const WalkPolicy& policy, TrashSession& trash) {
             return moveToTrash(parent, "target", target, target, true, policy, trash);
         }},
    };
    for (const auto& [name, walk] : walks) {
        SCOPED_TRACE(name);
        ScratchDirectory dir("planned");
        testing::TrashHome home(dir.path());
        auto session = home.session();
        std::string target = dir / "target";
        makeFolder(target);
        struct stat other;
        ASSERT_EQ(stat(dir.path().c_str(), &other), 0);
        TargetIdentity elsewhere = targetIdentityOf(other);
        CredentialMatcher matcher;
        WalkPolicy policy;
        policy.matcher = &matcher;
        policy.expected = &elsewhere;
        UniqueFd parent(open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        auto before = treeSnapshot(dir.path());
        auto report = walk(parent.get(), target, policy, *session);
        EXPECT_EQ(report.failures, std::vector<std::string>{target + ": changed since the plan"});
        EXPECT_EQ(treeSnapshot(dir.path()), before);
    }
}

}  // namespace
}  // namespace tarnwick
