// The code is bound to the plan it was shown for: a confirmed action plans again and goes ahead
// only while the fresh plan selects the same; the result is measured in the plan's terms.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "confirmation/PlanRows.h"
#include "controller/EventLoopMainQueue.h"
#include "controller/OperationPlanning.h"
#include "controller/UninstallerViewModel.h"
#include "docker/DockerExecutableLocator.h"
#include "support/FixedProcesses.h"
#include "support/ScratchHome.h"
#include "support/ScriptedRunner.h"
#include "support/TestCatalogue.h"
#include "support/TreeSnapshot.h"
#include "support/TreeState.h"

namespace tarnwick {
namespace {

using testing::exists;
using testing::ScriptedRunner;
using testing::writeFile;

struct NoDocker : DockerExecutableLocating {
    std::optional<std::string> locate() const override { return std::nullopt; }
};

class PlanBindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        runner->answer("uninstall", ScriptedRunner::ok("removed 1 package\n"));
        runner->answer("-axo", ScriptedRunner::ok("    1     0 init /sbin/init\n"));
        writeFile(at("~/.local/bin/claude"), "#!/bin/sh\n", 0755);
        writeFile(at("~/.claude/.credentials.json"), "{\"token\":\"secret\"}");
        writeFile(at("~/.claude/settings.json"), "{}");
        writeFile(at("~/.hermes/.env"), "KEY=secret");
        writeFile(at("~/.hermes/config.yaml"), "a: 1");
        writeFile(at("~/.hermes/cache/pages.bin"), std::string(40000, 'p'));
        writeFile(at("~/.local/bin/hermes"), "#!/bin/sh\n", 0755);
        UninstallerViewModel::Configuration configuration;
        configuration.catalogue = testing::catalogueRootedAt(root.path());
        configuration.processAliveChecker = testing::fixedProcesses();
        configuration.autoScan = false;
        configuration.commandRunner = runner;
        configuration.dockerLocator = std::make_shared<NoDocker>();
        configuration.bundleLocation = [] { return std::string(); };
        configuration.exitProcess = [](int) {};
        c = UninstallerViewModel::create(queue, std::move(configuration));
        c->scanSystem();
        finish();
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
    PendingConfirmation uninstallPlan() {
        std::vector<AppInfo> apps;
        for (const auto& app : c->apps()) {
            if (app.isDetected && (app.name == "Claude Code" || app.name == "Hermes")) apps.push_back(app);
        }
        EXPECT_EQ(apps.size(), 2U);
        return planned({PendingConfirmation::Apps{apps, true}});
    }
    bool logged(const std::string& message) const {
        for (const auto& line : c->logs()) {
            if (line.size() > 11 && line.substr(11) == message) return true;
        }
        return false;
    }
    std::string at(const std::string& path) const { return testing::rootedPath(root.path(), path); }

    testing::ScratchDirectory root{"binding"};
    std::shared_ptr<ScriptedRunner> runner = std::make_shared<ScriptedRunner>();
    std::shared_ptr<EventLoopMainQueue> queue = std::make_shared<EventLoopMainQueue>();
    std::shared_ptr<UninstallerViewModel> c;
};

TEST_F(PlanBindingTest, ThePlanListsWhatGoesAndTheCredentialsItKeeps) {
    auto pending = uninstallPlan();
    ASSERT_TRUE(pending.plan);
    const OperationPlan& plan = *pending.plan;
    EXPECT_EQ(plan.keptCredentials(),
              (std::set<std::string>{at("~/.claude/.credentials.json"), at("~/.hermes/.env")}));
    EXPECT_GT(plan.removed.onDisk, 0U);
    // Uncertain data stays with the Shield on, sized.
    EXPECT_GE(plan.kept.onDisk, 40000U);
    EXPECT_EQ(plan.freedOnDisk, plan.removed.onDisk);
    bool npm = false;
    for (const auto& note : plan.notes)
        npm = npm || (note.kind == PlanNoteKind::runsCommand &&
                      note.text.find("runs 'npm uninstall -g") != std::string::npos);
    EXPECT_TRUE(npm);
    EXPECT_TRUE(exists(at("~/.local/bin/claude"))) << "planning changes nothing";
}

struct Change {
    const char* name;
    std::function<void(const std::function<std::string(const std::string&)>& at)> make;
    bool changesTheSelection;
};

const Change kChanges[] = {
    {"A target renamed and replaced by another folder",
     [](const auto& at) {
         ASSERT_EQ(std::rename(at("~/.hermes").c_str(), at("~/.hermes-moved").c_str()), 0);
         writeFile(at("~/.hermes/config.yaml"), "b: 2");
     },
     true},
    {"A credential the plan keeps is gone",
     [](const auto& at) { ASSERT_EQ(unlink(at("~/.claude/.credentials.json").c_str()), 0); }, true},
    {"A target that was missing appears", [](const auto& at) { writeFile(at("~/.claude.json"), "{}"); },
     true},
    {"Only ordinary files added and removed",
     [](const auto& at) {
         writeFile(at("~/.hermes/cache/more.bin"), "m");
         ASSERT_EQ(unlink(at("~/.hermes/config.yaml").c_str()), 0);
     },
     false},
};

// The confirmation looks at the targets, not into them: what the run meets inside a folder it decides
// as it goes, so a credential written there after the plan is kept without a second walk.
TEST_F(PlanBindingTest, ACredentialWrittenInsideATargetAfterThePlanIsKeptByTheRun) {
    auto pending = uninstallPlan();
    writeFile(at("~/.hermes/deep/credentials.json"), "{}");
    c->perform(pending);
    finish();
    EXPECT_FALSE(c->takeReplannedConfirmation());
    EXPECT_FALSE(exists(at("~/.local/bin/hermes")));
    EXPECT_TRUE(exists(at("~/.hermes/deep/credentials.json")));
    EXPECT_TRUE(logged("[Safety Shield] Preserved: " + at("~/.hermes/deep/credentials.json")));
}

TEST_F(PlanBindingTest, AChangedSelectionDeletesNothingAndPlansAgain) {
    for (const auto& change : kChanges) {
        SCOPED_TRACE(change.name);
        auto pending = uninstallPlan();
        change.make([this](const std::string& path) { return at(path); });
        auto before = testing::treeState(root.path());
        c->perform(pending);
        finish();
        auto replanned = c->takeReplannedConfirmation();
        if (!change.changesTheSelection) {
            EXPECT_FALSE(replanned);
            EXPECT_FALSE(exists(at("~/.local/bin/hermes")));
            EXPECT_TRUE(c->resultAlert().has_value());
            break;  // the run went ahead: the rest of the table has nothing left to act on
        }
        ASSERT_TRUE(replanned);
        EXPECT_EQ(testing::treeState(root.path()), before) << "nothing may change";
        EXPECT_TRUE(logged("The selection changed since the code was shown"));
        EXPECT_FALSE(c->resultAlert().has_value());
        EXPECT_FALSE(c->isBusy());
        ASSERT_TRUE(replanned->plan);
        EXPECT_FALSE(replanned->plan->sameSelection(*pending.plan));
        // The new plan, confirmed as it is, goes ahead.
        if (std::string(change.name).rfind("A target renamed", 0) == 0) {
            auto moved = testing::treeState(at("~/.hermes-moved"));
            c->perform(*replanned);
            finish();
            EXPECT_FALSE(c->takeReplannedConfirmation());
            EXPECT_FALSE(exists(at("~/.local/bin/hermes")));
            EXPECT_EQ(testing::treeState(at("~/.hermes-moved")), moved)
                << "the folder shown before is not touched";
            writeFile(at("~/.local/bin/claude"), "#!/bin/sh\n", 0755);
            writeFile(at("~/.local/bin/hermes"), "#!/bin/sh\n", 0755);
            c->dismissResultAlert();
            c->scanSystem();
            finish();
        }
    }
}

TEST_F(PlanBindingTest, TheResultSaysWhatWasFreedAsMeasured) {
    auto pending = uninstallPlan();
    c->perform(pending);
    finish();
    ASSERT_TRUE(c->resultAlert().has_value());
    const auto& measured = c->resultAlert().value().measured;
    ASSERT_TRUE(measured);
    EXPECT_EQ(measured->bytesFreed, pending.plan->freedOnDisk);
    EXPECT_EQ(measured->itemsRemoved, pending.plan->removed.items);
    std::set<std::string> kept;
    for (const auto& entry : measured->kept) {
        if (entry.credential) kept.insert(entry.path);
    }
    EXPECT_EQ(kept, pending.plan->keptCredentials());
    const std::string& message = c->resultAlert().value().message();
    EXPECT_EQ(message.rfind("Removed ", 0), 0U);
    auto firstLine = message.substr(0, message.find('\n'));
    EXPECT_TRUE(logged("Freed " + planBytes(measured->bytesFreed) + " on disk."));
    EXPECT_EQ(message.substr(firstLine.size() + 1).rfind("Freed ", 0), 0U) << message;
}

TEST_F(PlanBindingTest, AnOllamaTagSharingBlobsFreesOnlyWhatIsItsOwn) {
    std::string store = at("/models/ollama");
    auto blob = [&](const std::string& name, size_t size) {
        writeFile(store + "/blobs/sha256-" + name, std::string(size, 'b'));
        return std::string("sha256:") + name;
    };
    std::string shared = blob(std::string(64, 'a'), 300000);
    std::string own = blob(std::string(64, 'c'), 5000);
    auto manifest = [&](const std::string& tag, const std::vector<std::string>& layers) {
        std::string text = R"({"config":{"digest":")" + layers[0] + R"(","size":1},"layers":[)";
        for (size_t i = 1; i < layers.size(); ++i) {
            text += std::string(i > 1 ? "," : "") + R"({"digest":")" + layers[i] + R"(","size":1})";
        }
        writeFile(store + "/manifests/registry.ollama.ai/library/llama3/" + tag, text + "]}");
    };
    manifest("latest", {own, shared});
    manifest("8b", {shared});
    std::string path = store + "/manifests/registry.ollama.ai/library/llama3/latest";
    auto pending =
        planned({PendingConfirmation::Model{LocalModel{"llama3:latest", "Ollama", 1, path, false}}});
    ASSERT_TRUE(pending.plan);
    bool said = false;
    for (const auto& note : pending.plan->notes) {
        said = said || (note.kind == PlanNoteKind::sharedBytes && note.text.rfind("Frees ", 0) == 0 &&
                        note.text.find("is shared with llama3:8b") != std::string::npos);
    }
    EXPECT_TRUE(said);
    c->perform(pending);
    finish();
    EXPECT_FALSE(exists(path));
    EXPECT_FALSE(exists(store + "/blobs/sha256-" + std::string(64, 'c')));
    EXPECT_TRUE(exists(store + "/blobs/sha256-" + std::string(64, 'a')));
    ASSERT_TRUE(c->resultAlert().value().measured);
    EXPECT_EQ(c->resultAlert().value().measured->bytesFreed, pending.plan->freedOnDisk);
    EXPECT_LT(pending.plan->freedOnDisk, 300000U);
}

// npm, which removes the package folder it is asked to uninstall, as the real one does.
class RemovingNpm : public CommandExecuting {
public:
    explicit RemovingNpm(std::string package) : package_(std::move(package)) {}
    CommandResult run(const std::string&, const std::vector<std::string>& arguments, double) const override {
        if (std::find(arguments.begin(), arguments.end(), "uninstall") != arguments.end())
            testing::removeTree(package_);
        return ScriptedRunner::ok("");
    }

private:
    std::string package_;
};

// What npm took before the engine ran is counted with the rest: the console's count, the result's
// and the plan's are one number.
TEST(PlanBindingNpm, WhatNpmRemovesFirstIsCountedOnceWithTheRest) {
    testing::ScratchDirectory root{"binding-npm"};
    auto at = [&](const std::string& path) { return testing::rootedPath(root.path(), path); };
    std::string package = at("/npm/lib/node_modules/@anthropic-ai/claude-code");
    writeFile(package + "/cli.js", std::string(20000, 'j'));
    writeFile(package + "/package.json", "{}");
    writeFile(at("~/.local/bin/claude"), "#!/bin/sh\n", 0755);
    UninstallerViewModel::Configuration configuration;
    configuration.catalogue = testing::catalogueRootedAt(root.path());
    for (auto& rule : configuration.catalogue.rules) {
        if (rule.name != "Claude Code") continue;
        rule.installedPaths = {at("~/.local/bin/claude"), package};
        rule.uninstallPaths = {package, at("~/.local/bin/claude")};
    }
    configuration.autoScan = false;
    configuration.commandRunner = std::make_shared<RemovingNpm>(package);
    configuration.processAliveChecker = [](const ProcessMatch&) { return RunningCheck{}; };
    configuration.dockerLocator = std::make_shared<NoDocker>();
    configuration.bundleLocation = [] { return std::string(); };
    configuration.exitProcess = [](int) {};
    auto queue = std::make_shared<EventLoopMainQueue>();
    auto c = UninstallerViewModel::create(queue, std::move(configuration));
    auto finish = [&] {
        queue->runUntil([&] { return !c->isBusy(); });
        queue->drainPending();
    };
    c->scanSystem();
    finish();
    std::vector<AppInfo> apps;
    for (const auto& app : c->apps()) {
        if (app.isDetected && app.name == "Claude Code") apps.push_back(app);
    }
    ASSERT_EQ(apps.size(), 1U);
    std::optional<PendingConfirmation> pending;
    c->planConfirmation({PendingConfirmation::Apps{apps, false}},
                        [&](PendingConfirmation p) { pending = std::move(p); });
    queue->runUntil([&] { return pending.has_value(); });
    ASSERT_TRUE(pending->plan);
    const std::uint64_t planned = pending->plan->removed.items;
    EXPECT_EQ(planned, 4U) << "the package folder and its two files, and the tool";
    c->perform(*pending);
    finish();
    EXPECT_FALSE(exists(package));
    ASSERT_TRUE(c->resultAlert().value().measured);
    EXPECT_EQ(c->resultAlert().value().measured->itemsRemoved, planned);
    EXPECT_EQ(c->resultAlert().value().message().rfind(
                  "Removed " + std::to_string(planned) + " filesystem items", 0),
              0U)
        << c->resultAlert().value().message();
    bool logged = false;
    for (const auto& line : c->logs()) {
        logged = logged ||
                 line.find("] Removed " + std::to_string(planned) + " filesystem items") != std::string::npos;
    }
    EXPECT_TRUE(logged);
}

// Docker as the scan saw it, then as it is at confirmation.
class SwitchedRunner : public CommandExecuting {
public:
    std::shared_ptr<const CommandExecuting> current;
    CommandResult run(const std::string& executable, const std::vector<std::string>& arguments,
                      double timeout) const override {
        return current->run(executable, arguments, timeout);
    }
};

struct FixedDocker : DockerExecutableLocating {
    std::optional<std::string> locate() const override { return "/fake/docker"; }
};

std::shared_ptr<ScriptedRunner> dockerWith(const std::string& containerStatus, bool imageUsed,
                                           bool inspectFails = false) {
    std::string id(64, '1'), image = "sha256:" + std::string(64, 'a');
    auto runner = std::make_shared<ScriptedRunner>();
    if (inspectFails) runner->answer("inspect", ScriptedRunner::failed("Error: inspect failed\n"));
    runner->answer("show", ScriptedRunner::ok("default\n"));
    runner->answer("version", ScriptedRunner::ok("28.0.0\n"));
    runner->answer(
        "inspect",
        ScriptedRunner::ok((imageUsed ? image : std::string("sha256:") + std::string(64, 'c')) + "\n"));
    runner->answer("container", ScriptedRunner::ok(R"({"ID":")" + id +
                                                   R"(","Names":"web","Image":"app:latest","Status":")" +
                                                   containerStatus + "\"}\n"));
    runner->answer("image", ScriptedRunner::ok(R"({"ID":")" + image +
                                               R"(","Repository":"app","Tag":"latest","Size":"72.8MB"})"
                                               "\n"));
    runner->answer("rm", ScriptedRunner::ok(id + "\n"));
    runner->answer("-axo", ScriptedRunner::ok(""));
    return runner;
}

TEST(PlanBindingDocker, AContainerThatStartedOrAnImageNowInUseIsAChangedSelection) {
    auto switched = std::make_shared<SwitchedRunner>();
    switched->current = dockerWith("Exited (0) 1 hour ago", false);
    auto queue = std::make_shared<EventLoopMainQueue>();
    testing::ScratchDirectory root{"binding-docker"};
    UninstallerViewModel::Configuration configuration;
    configuration.catalogue = testing::catalogueRootedAt(root.path());
    configuration.processAliveChecker = testing::fixedProcesses();
    configuration.autoScan = false;
    configuration.commandRunner = switched;
    configuration.dockerLocator = std::make_shared<FixedDocker>();
    configuration.exitProcess = [](int) {};
    auto c = UninstallerViewModel::create(queue, std::move(configuration));
    auto finish = [&] {
        queue->runUntil([&] { return !c->isBusy(); });
        queue->drainPending();
    };
    c->scanSystem();
    finish();
    ASSERT_EQ(c->containers().size(), 1U);
    ASSERT_EQ(c->dockerImages().size(), 1U);
    ASSERT_EQ(c->dockerImages()[0].usage, DockerImageUsage::unused);
    auto plan = [&](PendingConfirmation action) {
        std::optional<PendingConfirmation> ready;
        c->planConfirmation(std::move(action), [&](PendingConfirmation p) { ready = std::move(p); });
        queue->runUntil([&] { return ready.has_value(); });
        return std::move(*ready);
    };
    auto container = plan({PendingConfirmation::Container{c->containers()[0]}});
    auto image = plan({PendingConfirmation::Image{c->dockerImages()[0]}});

    auto now = dockerWith("Up 2 seconds", true);
    switched->current = now;
    for (const auto* pending : {&container, &image}) {
        c->perform(*pending);
        finish();
        EXPECT_TRUE(c->takeReplannedConfirmation());
        EXPECT_FALSE(c->resultAlert().has_value());
    }
    for (const auto& run : now->runs()) {
        EXPECT_TRUE(std::find(run.arguments.begin(), run.arguments.end(), "rm") == run.arguments.end() &&
                    std::find(run.arguments.begin(), run.arguments.end(), "stop") == run.arguments.end())
            << "nothing is removed or stopped";
    }

    // Unchanged, the removal goes ahead.
    switched->current = dockerWith("Exited (0) 1 hour ago", false);
    c->perform(plan({PendingConfirmation::Container{c->containers()[0]}}));
    finish();
    EXPECT_FALSE(c->takeReplannedConfirmation());
    EXPECT_EQ(c->resultAlert().value().title, "Container Removed");
}

// The plan treats such an image as the run does: refused before Docker is asked, with the run's
// reason, nothing counted as removed, and an outcome of errors.
TEST(PlanBindingDocker, AnImageInUseOrOfUnknownUseIsPlannedRefused) {
    const struct {
        const char* name;
        bool used;
        bool inspectFails;
        DockerImageUsage usage;
        const char* reason;
    } cases[] = {
        {"in use", true, false, DockerImageUsage::inUse, " is used by a container; it was not removed."},
        {"of unknown use", false, true, DockerImageUsage::unknown,
         " has unknown container usage; it was not removed."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto runner = dockerWith("Up 2 seconds", c.used, c.inspectFails);
        auto queue = std::make_shared<EventLoopMainQueue>();
        testing::ScratchDirectory root{"refused-image"};
        UninstallerViewModel::Configuration configuration;
        configuration.catalogue = testing::catalogueRootedAt(root.path());
        configuration.autoScan = false;
        configuration.commandRunner = runner;
        configuration.dockerLocator = std::make_shared<FixedDocker>();
        configuration.exitProcess = [](int) {};
        auto controller = UninstallerViewModel::create(queue, std::move(configuration));
        auto finish = [&] {
            queue->runUntil([&] { return !controller->isBusy(); });
            queue->drainPending();
        };
        controller->scanSystem();
        finish();
        ASSERT_EQ(controller->dockerImages().size(), 1U);
        const DockerImage image = controller->dockerImages()[0];
        ASSERT_EQ(image.usage, c.usage);
        std::optional<PendingConfirmation> pending;
        controller->planConfirmation({PendingConfirmation::Image{image}},
                                     [&](PendingConfirmation p) { pending = std::move(p); });
        queue->runUntil([&] { return pending.has_value(); });
        ASSERT_TRUE(pending->plan);
        const std::string reason = "Image " + image.imageID + c.reason;
        ASSERT_EQ(pending->plan->targets.size(), 1U);
        EXPECT_EQ(pending->plan->targets[0].refusal, reason);
        EXPECT_EQ(pending->plan->removed.items, 0U);
        auto rows = planRows(*pending->plan);
        ASSERT_EQ(rows.size(), 1U);
        EXPECT_EQ(rows[0].fate, "refused");
        EXPECT_EQ(plannedOutcome(*pending), ResultOutcome::errors);

        controller->perform(*pending);
        finish();
        EXPECT_EQ(controller->resultAlert().value().message(), reason);
        EXPECT_EQ(controller->resultAlert().value().outcome, ResultOutcome::errors);
        for (const auto& run : runner->runs()) {
            EXPECT_TRUE(std::find(run.arguments.begin(), run.arguments.end(), "rm") == run.arguments.end());
        }
    }
}

}  // namespace
}  // namespace tarnwick

namespace tarnwick {
namespace {

std::optional<int64_t> sizeOf(const UninstallerViewModel& c, const std::string& name) {
    for (const auto& app : c.apps()) {
        if (app.name == name) return app.sizeBytes;
    }
    return std::nullopt;
}

// The rescan after a run walks again only what the run acted on and what changed at its top; the
// rest keeps the last scan's size. A scan walks everything.
TEST_F(PlanBindingTest, TheRescanAfterARunWalksOnlyWhatChanged) {
    writeFile(at("~/.claude/projects/work/one.jsonl"), "1");
    writeFile(at("~/.hermes/cache/pages.bin"), std::string(40000, 'p'));
    c->scanSystem();
    finish();
    auto claude = sizeOf(*c, "Claude Code");
    ASSERT_TRUE(claude);
    // Deep inside: the top folder's change time stays, so only a walk would see it.
    writeFile(at("~/.claude/projects/work/two.jsonl"), std::string(100000, 't'));
    std::vector<AppInfo> hermes;
    for (const auto& app : c->apps()) {
        if (app.name == "Hermes") hermes.push_back(app);
    }
    ASSERT_EQ(hermes.size(), 1U);
    c->perform(planned({PendingConfirmation::Apps{hermes, false}}));
    finish();
    EXPECT_EQ(sizeOf(*c, "Claude Code"), claude) << "untouched and unchanged at the top: reused";

    c->scanSystem();
    finish();
    auto walked = sizeOf(*c, "Claude Code");
    ASSERT_TRUE(walked);
    EXPECT_GE(*walked, *claude + 100000) << "a scan walks everything";

    // A change at the top of a location makes the rescan walk it again.
    writeFile(at("~/.hermes/config.yaml"), "a: 1");
    writeFile(at("~/.local/bin/hermes"), "#!/bin/sh\n", 0755);
    c->scanSystem();
    finish();
    hermes.clear();
    for (const auto& app : c->apps()) {
        if (app.name == "Hermes") hermes.push_back(app);
    }
    writeFile(at("~/.claude/projects/work/three.jsonl"), std::string(100000, 'h'));
    writeFile(at("~/.claude/other.json"), "{}");
    c->perform(planned({PendingConfirmation::Apps{hermes, false}}));
    finish();
    auto after = sizeOf(*c, "Claude Code");
    ASSERT_TRUE(after);
    EXPECT_GE(*after, *walked + 100000) << "its top changed: walked again";
}

}  // namespace
}  // namespace tarnwick
