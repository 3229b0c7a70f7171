// A confirmed run acts only on what its plan named: a later target replaced by a plain rename
// while an earlier one is being deleted is left alone, and the run says so.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "controller/EventLoopMainQueue.h"
#include "controller/UninstallerViewModel.h"
#include "docker/DockerExecutableLocating.h"
#include "support/ScratchHome.h"
#include "support/ScriptedRunner.h"
#include "support/TestCatalogue.h"
#include "support/TreeSnapshot.h"

namespace tarnwick {
namespace {

using testing::exists;
using testing::ScriptedRunner;
using testing::treeSnapshot;
using testing::writeFile;

struct NoDocker : DockerExecutableLocating {
    std::optional<std::string> locate() const override { return std::nullopt; }
};

// Renames `from` to `to` in a child process of its own, as another program would, and waits for it.
void renameInChild(const std::string& from, const std::string& to) {
    pid_t child = fork();
    if (child == 0) _exit(std::rename(from.c_str(), to.c_str()) == 0 ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << from;
}

class PlannedTargetRunTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        runner->answer("-axo", ScriptedRunner::ok("    1     0 init /sbin/init\n"));
        // The earlier target is long: ten folders of files, so the run is inside it for a while.
        for (int folder = 0; folder < 10; ++folder) {
            for (int file = 0; file < 5; ++file)
                writeFile(earlier + "/folder" + std::to_string(folder) + "/f" + std::to_string(file), "x");
        }
        writeFile(later + "/hermes", "#!/bin/sh\n", 0755);
        for (int file = 0; file < 100; ++file) writeFile(victim + "/precious" + std::to_string(file), "keep");

        UninstallerViewModel::Configuration configuration;
        configuration.catalogue = testing::catalogueRootedAt(root.path());
        for (auto& rule : configuration.catalogue.rules) {
            if (rule.name != "Hermes") continue;
            // Both installed locations, so the Shield keeps nothing in them for being uncertain.
            rule.installedPaths = {earlier, later};
            rule.uninstallPaths = {earlier, later};
            rule.credentialPaths = {};
            rule.processNames = {};
        }
        configuration.autoScan = false;
        configuration.commandRunner = runner;
        configuration.dockerLocator = std::make_shared<NoDocker>();
        configuration.bundleLocation = [] { return std::string(); };
        configuration.exitProcess = [](int) {};
        SafeDeletionEngine::Hooks hooks;
        // Once the run has unlinked something inside the earlier target (plans unlink nothing),
        // the later target is swapped for the victim by two renames.
        hooks.afterOpeningDirectory = [this](const std::string& path) {
            if (path.rfind(earlier + "/", 0) != 0 || swapped || entriesInEarlier == 0) return;
            std::lock_guard lock(swapping);
            if (swapped || treeSnapshot(earlier).size() == entriesInEarlier) return;
            renameInChild(later, later + ".aside");
            renameInChild(victim, later);
            swapped = true;
        };
        configuration.deletionEngine = std::make_shared<SafeDeletionEngine>(CredentialMatcher(), hooks);
        c = UninstallerViewModel::create(queue, std::move(configuration));
        c->scanSystem();
        finish();
        entriesInEarlier = treeSnapshot(earlier).size();
    }
    void finish() {
        queue->runUntil([&] { return !c->isBusy(); });
        queue->drainPending();
    }
    PendingConfirmation planned(PendingConfirmation action) {
        std::optional<PendingConfirmation> ready;
        c->planConfirmation(std::move(action), [&](PendingConfirmation p) { ready = std::move(p); });
        queue->runUntil([&] { return ready.has_value(); });
        return std::move(*ready);
    }

    testing::ScratchDirectory root{"planned-run"};
    std::string earlier = testing::rootedPath(root.path(), "/Applications/Hermes.app");
    std::string later = testing::rootedPath(root.path(), "~/.hermes");
    std::string victim = testing::rootedPath(root.path(), "~/victim");
    std::shared_ptr<ScriptedRunner> runner = std::make_shared<ScriptedRunner>();
    std::shared_ptr<EventLoopMainQueue> queue = std::make_shared<EventLoopMainQueue>();
    std::shared_ptr<UninstallerViewModel> c;
    std::mutex swapping;
    std::atomic<bool> swapped{false};
    std::atomic<size_t> entriesInEarlier{0};
};

TEST_P(PlannedTargetRunTest, ALaterTargetRenamedIntoPlaceDuringTheRunIsLeftAlone) {
    bool shield = GetParam();
    auto victimBefore = treeSnapshot(victim);
    ASSERT_EQ(victimBefore.size(), 100U);
    std::vector<AppInfo> apps;
    for (const auto& app : c->apps()) {
        if (app.isDetected && app.name == "Hermes") apps.push_back(app);
    }
    ASSERT_EQ(apps.size(), 1U);
    auto pending = planned({PendingConfirmation::Apps{apps, shield}});
    c->perform(pending);
    finish();

    ASSERT_TRUE(swapped) << "the swap took place during the run";
    EXPECT_FALSE(c->takeReplannedConfirmation()) << "the plan at confirmation still matched";
    EXPECT_FALSE(exists(earlier)) << "the earlier target was the planned one and went";
    EXPECT_EQ(treeSnapshot(later), victimBefore) << "every victim file is still there";
    EXPECT_TRUE(exists(later + ".aside/hermes")) << "the planned folder, moved away, is not followed";
    ASSERT_TRUE(c->resultAlert().has_value());
    EXPECT_EQ(c->resultAlert().value().outcome, ResultOutcome::errors);
    EXPECT_NE(c->resultAlert().value().message().find(later + ": changed since the plan"), std::string::npos)
        << c->resultAlert().value().message();
}

INSTANTIATE_TEST_SUITE_P(ShieldOnAndOff, PlannedTargetRunTest, ::testing::Bool());

}  // namespace
}  // namespace tarnwick
