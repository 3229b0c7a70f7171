// A prune's code is bound to its plan like every other: a model replaced since the plan is not
// removed, and the new plan is handed back; a model that comes into use by then is kept.
#include <gtest/gtest.h>

#include <cstdio>

#include "controller/EventLoopMainQueue.h"
#include "controller/UninstallerViewModel.h"
#include "docker/DockerExecutableLocating.h"
#include "support/FixedProcesses.h"
#include "support/PipedChild.h"
#include "support/PlantedModelStores.h"
#include "support/ScratchHome.h"
#include "support/ScriptedRunner.h"
#include "support/TestCatalogue.h"
#include "support/TreeSnapshot.h"

namespace tarnwick {
namespace {

using testing::exists;
using testing::writeFile;

struct NoDocker : DockerExecutableLocating {
    std::optional<std::string> locate() const override { return std::nullopt; }
};

class PruneBindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(gguf, "old weights");
        testing::backdate(gguf, 200 * 86400);
        UninstallerViewModel::Configuration configuration;
        configuration.catalogue = testing::catalogueRootedAt(root.path());
        configuration.processAliveChecker = testing::fixedProcesses();
        configuration.autoScan = false;
        configuration.commandRunner = std::make_shared<testing::ScriptedRunner>();
        configuration.dockerLocator = std::make_shared<NoDocker>();
        configuration.bundleLocation = [] { return std::string(); };
        c = UninstallerViewModel::create(queue, std::move(configuration));
        c->scanSystem();
        finish();
    }
    void TearDown() override { testing::removeTree(testing::scratchHome() + "/.lmstudio"); }
    void finish() {
        queue->runUntil([&] { return !c->isBusy(); });
        queue->drainPending();
    }
    PendingConfirmation planned() {
        PendingConfirmation action = c->pruneConfirmation({.unusedForSeconds = 90 * 86400});
        EXPECT_EQ(std::get<PendingConfirmation::Prune>(action.action).selection.models.size(), 1u);
        std::optional<PendingConfirmation> ready;
        c->planConfirmation(std::move(action), [&](PendingConfirmation p) { ready = std::move(p); });
        queue->runUntil([&] { return ready.has_value(); });
        return std::move(*ready);
    }

    testing::ScratchDirectory root{"prune-binding"};
    std::string gguf = testing::scratchHome() + "/.lmstudio/models/pub/model/model.gguf";
    std::shared_ptr<EventLoopMainQueue> queue = std::make_shared<EventLoopMainQueue>();
    std::shared_ptr<UninstallerViewModel> c;
};

TEST_F(PruneBindingTest, AModelReplacedSinceThePlanStaysAndThePlanIsShownAgain) {
    auto pending = planned();
    writeFile(gguf + ".new", "other weights");
    ASSERT_EQ(std::rename((gguf + ".new").c_str(), gguf.c_str()), 0);
    testing::backdate(gguf, 200 * 86400);  // else written in the last hour, which keeps it
    c->perform(pending);
    finish();
    auto replanned = c->takeReplannedConfirmation();
    ASSERT_TRUE(replanned);
    EXPECT_EQ(testing::fileText(gguf), "other weights") << "nothing may change";
    c->perform(*replanned);
    finish();
    EXPECT_FALSE(exists(gguf));
}

TEST_F(PruneBindingTest, AModelThatComesIntoUseBeforeTheRunIsKept) {
    auto pending = planned();
    testing::PipedChild holder({"/bin/sh", "-c", "exec 3< \"$0\"; echo ready; read line", gguf});
    ASSERT_EQ(holder.firstLine(), "ready");
    c->perform(pending);
    finish();
    EXPECT_FALSE(c->takeReplannedConfirmation());
    EXPECT_TRUE(exists(gguf));
    ASSERT_TRUE(c->resultAlert());
    EXPECT_EQ(c->resultAlert()->outcome, ResultOutcome::dataRemaining);
    EXPECT_NE(c->resultAlert()->summary.find("kept, in use: a process holds " + gguf + " open"),
              std::string::npos)
        << c->resultAlert()->summary;
}

}  // namespace
}  // namespace tarnwick
