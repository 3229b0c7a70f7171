// Whole operations through the controller, on a catalogue whose paths lie in a scratch root, with
// a runner double answering npm, ps and docker.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <condition_variable>
#include <mutex>

#include "controller/EventLoopMainQueue.h"
#include "controller/UninstallerViewModel.h"
#include "docker/DockerExecutableLocator.h"
#include "platform/ByteCount.h"
#include "support/FixedProcesses.h"
#include "support/PlantedModelStores.h"
#include "support/ScratchHome.h"
#include "support/ScriptedRunner.h"
#include "support/TestCatalogue.h"
#include "support/TreeSnapshot.h"

namespace tarnwick {
namespace {

using testing::exists;
using testing::ScriptedRunner;
using testing::writeFile;

// Holds runs whose arguments contain `gate` until released, so a test can act while one runs.
class GatedRunner : public CommandExecuting {
public:
    GatedRunner(std::shared_ptr<ScriptedRunner> inner, std::string gate)
        : inner_(std::move(inner)), gate_(std::move(gate)) {}
    CommandResult run(const std::string& executable, const std::vector<std::string>& arguments,
                      double timeout) const override {
        if (std::find(arguments.begin(), arguments.end(), gate_) != arguments.end()) {
            std::unique_lock lock(mutex_);
            reached_ = true;
            changed_.notify_all();
            changed_.wait(lock, [&] { return released_; });
        }
        return inner_->run(executable, arguments, timeout);
    }
    void waitUntilReached() const {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return reached_; });
    }
    void release() const {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::shared_ptr<ScriptedRunner> inner_;
    std::string gate_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    mutable bool reached_ = false, released_ = false;
};

struct FixedLocator : DockerExecutableLocating {
    std::optional<std::string> path;
    explicit FixedLocator(std::optional<std::string> p) : path(std::move(p)) {}
    std::optional<std::string> locate() const override { return path; }
};

class ControllerOperationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        runner->answer("uninstall", ScriptedRunner::ok("removed 1 package\n"));
        runner->answer("-axo", ScriptedRunner::ok("    1     0 init /sbin/init\n"));
    }
    std::shared_ptr<UninstallerViewModel> controller(
        std::shared_ptr<const CommandExecuting> commands = nullptr,
        std::optional<std::string> docker = std::nullopt) {
        UninstallerViewModel::Configuration configuration;
        configuration.catalogue = testing::catalogueRootedAt(root.path());
        configuration.processAliveChecker = testing::fixedProcesses(running);
        configuration.autoScan = false;
        configuration.commandRunner = commands ? commands : runner;
        configuration.dockerLocator = std::make_shared<FixedLocator>(docker);
        configuration.bundleLocation = [this] { return bundle; };
        if (!executable.empty()) configuration.executableLocation = [this] { return executable; };
        if (passExitHandler) configuration.exitProcess = [this](int status) { exitStatus = status; };
        return UninstallerViewModel::create(queue, std::move(configuration));
    }
    void finish(const UninstallerViewModel& c) {
        queue->runUntil([&] { return !c.isBusy(); });
        queue->drainPending();
    }
    void scan(UninstallerViewModel& c) {
        c.scanSystem();
        finish(c);
    }
    std::vector<AppInfo> detected(const UninstallerViewModel& c, std::vector<std::string> names) {
        std::vector<AppInfo> picked;
        for (const auto& app : c.apps()) {
            if (app.isDetected && std::find(names.begin(), names.end(), app.name) != names.end())
                picked.push_back(app);
        }
        return picked;
    }
    static std::vector<std::string> messages(const UninstallerViewModel& c) {
        std::vector<std::string> result;
        for (const auto& line : c.logs()) result.push_back(line.substr(11));
        return result;
    }
    static bool logged(const UninstallerViewModel& c, const std::string& message) {
        auto lines = messages(c);
        return std::find(lines.begin(), lines.end(), message) != lines.end();
    }
    std::string at(const std::string& path) const { return testing::rootedPath(root.path(), path); }

    void plantClaudeCodeAndHermes() {
        writeFile(at("~/.local/bin/claude"), "#!/bin/sh\n", 0755);
        writeFile(at("~/.claude/.credentials.json"), "{\"token\":\"secret\"}");
        writeFile(at("~/.claude/settings.json"), "{}");
        writeFile(at("~/.hermes/.env"), "KEY=secret");
        writeFile(at("~/.hermes/vault/master.key"), "secret");
        writeFile(at("~/.hermes/config.yaml"), "a: 1");
        writeFile(at("~/.local/bin/hermes"), "#!/bin/sh\n", 0755);
    }

    testing::ScratchDirectory root{"operations"};
    std::shared_ptr<ScriptedRunner> runner = std::make_shared<ScriptedRunner>();
    std::vector<ProcessEntry> running;
    std::shared_ptr<EventLoopMainQueue> queue = std::make_shared<EventLoopMainQueue>();
    std::string bundle;
    std::string executable;
    std::optional<int> exitStatus;
    bool passExitHandler = true;
};

TEST_F(ControllerOperationsTest, ShieldOnKeepsEveryCredentialAndEndsWithDataRemaining) {
    plantClaudeCodeAndHermes();
    auto c = controller();
    scan(*c);
    for (const char* name : {"Claude Code", "Hermes"}) c->setAppSelected(name, true);
    c->perform({PendingConfirmation::Apps{detected(*c, {"Claude Code", "Hermes"}), true}});
    EXPECT_EQ(c->operationDescription(), "Uninstalling 2 application(s)");
    EXPECT_TRUE(c->canCancelOperation());
    finish(*c);
    // Still listed with their data, but no longer armed for a second run.
    for (const auto& app : c->apps()) EXPECT_FALSE(app.isSelected) << app.name;

    for (const char* kept : {"~/.claude/.credentials.json", "~/.hermes/.env", "~/.hermes/vault/master.key"}) {
        EXPECT_TRUE(exists(at(kept))) << kept;
    }
    EXPECT_FALSE(exists(at("~/.local/bin/claude")));
    EXPECT_FALSE(exists(at("~/.local/bin/hermes")));
    EXPECT_TRUE(c->resultAlert().has_value());
    EXPECT_EQ(c->resultAlert().value().outcome, ResultOutcome::dataRemaining);
    EXPECT_EQ(c->resultAlert().value().title, "Uninstallation Completed with Data Remaining");
    // ~/.claude and ~/.hermes, each once, with what is kept inside them counted under them.
    EXPECT_EQ(c->resultAlert().value().retainedPaths.size(), 2U);
    EXPECT_NE(
        c->resultAlert().value().message().find("Hermes: " + at("~/.hermes") + " (3 kept items inside)"),
        std::string::npos)
        << c->resultAlert().value().message();
    EXPECT_TRUE(logged(*c, "[Safety Shield] Preserved: " + at("~/.claude/.credentials.json")));
    EXPECT_TRUE(logged(*c, "[Safety Shield] Preserved: " + at("~/.hermes/vault")));
    EXPECT_TRUE(logged(*c, "Running 'npm uninstall -g @anthropic-ai/claude-code'..."));
    auto lines = messages(*c);
    EXPECT_EQ(lines[lines.size() - 1].rfind("Scan completed: ", 0), 0u);
    auto runs = runner->runs();
    EXPECT_EQ(std::count_if(runs.begin(), runs.end(),
                            [](auto& r) {
                                return r.executable == "/usr/bin/env" &&
                                       r.arguments == std::vector<std::string>{"npm", "uninstall", "-g",
                                                                               "@anthropic-ai/claude-code"};
                            }),
              1);
    EXPECT_FALSE(c->isBusy());
}

TEST_F(ControllerOperationsTest, ShieldOffRemovesEverything) {
    plantClaudeCodeAndHermes();
    auto c = controller();
    scan(*c);
    c->perform({PendingConfirmation::Apps{detected(*c, {"Claude Code", "Hermes"}), false}});
    finish(*c);
    EXPECT_FALSE(exists(at("~/.claude")));
    EXPECT_FALSE(exists(at("~/.hermes")));
    EXPECT_EQ(c->resultAlert().value().outcome, ResultOutcome::complete);
    EXPECT_EQ(c->resultAlert().value().title, "Uninstallation Completed");
    EXPECT_EQ(c->resultAlert().value().retainedPaths.size(), 0U);
    EXPECT_FALSE(std::any_of(c->apps().begin(), c->apps().end(), [](auto& a) { return a.isDetected; }));
}

TEST_F(ControllerOperationsTest, NpmFailureStillRemovesTheFiles) {
    writeFile(at("~/.local/bin/claude"), "", 0755);
    auto failing = std::make_shared<ScriptedRunner>();
    failing->answer("uninstall", ScriptedRunner::failed("npm ERR! code EACCES\n", 1));
    failing->answer("-axo", ScriptedRunner::ok(""));
    auto c = controller(failing);
    scan(*c);
    c->perform({PendingConfirmation::Apps{detected(*c, {"Claude Code"}), false}});
    finish(*c);
    EXPECT_FALSE(exists(at("~/.local/bin/claude")));
    EXPECT_EQ(c->resultAlert().value().outcome, ResultOutcome::errors);
    EXPECT_NE(c->resultAlert().value().message().find(
                  "Errors:\nClaude Code (CLI) package cleanup: npm ERR! code EACCES"),
              std::string::npos)
        << c->resultAlert().value().message();
}

TEST_F(ControllerOperationsTest, MissingNpmIsSkippedWithANoticeAndTheRunIsComplete) {
    writeFile(at("~/.local/bin/claude"), "", 0755);
    auto withoutNpm = std::make_shared<ScriptedRunner>();
    withoutNpm->answer("uninstall", ScriptedRunner::failed("env: 'npm': No such file or directory\n", 127));
    withoutNpm->answer("-axo", ScriptedRunner::ok(""));
    auto c = controller(withoutNpm);
    scan(*c);
    c->perform({PendingConfirmation::Apps{detected(*c, {"Claude Code"}), false}});
    finish(*c);
    EXPECT_FALSE(exists(at("~/.local/bin/claude")));
    EXPECT_EQ(c->resultAlert().value().outcome, ResultOutcome::complete)
        << c->resultAlert().value().message();
    EXPECT_TRUE(logged(*c, "npm is not installed; skipped 'npm uninstall -g @anthropic-ai/claude-code'."));
}

TEST_F(ControllerOperationsTest, RunningToolIsRefused) {
    writeFile(at("~/.local/bin/claude"), "", 0755);
    auto busy = std::make_shared<ScriptedRunner>();
    busy->answer("uninstall", ScriptedRunner::ok(""));
    running = {testing::processRunning(500, {"/usr/bin/node", at("~/.local/bin/claude"), "--resume"})};
    auto c = controller(busy);
    scan(*c);
    c->perform({PendingConfirmation::Apps{detected(*c, {"Claude Code"}), false}});
    finish(*c);
    EXPECT_TRUE(exists(at("~/.local/bin/claude")));
    EXPECT_EQ(c->resultAlert().value().outcome, ResultOutcome::errors);
    EXPECT_NE(c->resultAlert().value().message().find(
                  "Claude Code (CLI): Claude Code is currently running (pid 500: "
                  "/usr/bin/node " +
                  at("~/.local/bin/claude") + " --resume). Quit Claude Code before removing it."),
              std::string::npos)
        << c->resultAlert().value().message();
    auto runs = busy->runs();
    EXPECT_FALSE(std::any_of(runs.begin(), runs.end(), [](auto& r) {
        return r.executable == "/usr/bin/env";
    })) << "npm ran while the tool was running";
}

TEST_F(ControllerOperationsTest, CancellationInsideTheRunAndRefusedStartWhileBusy) {
    plantClaudeCodeAndHermes();
    auto gated = std::make_shared<GatedRunner>(runner, "uninstall");
    auto c = controller(gated);
    scan(*c);
    c->perform({PendingConfirmation::Apps{detected(*c, {"Claude Code", "Hermes"}), false}});
    gated->waitUntilReached();  // the npm step of the first entry is running
    c->perform({PendingConfirmation::Model{LocalModel{"m", "Ollama", 1, at("~/m"), false}}});
    c->cancelOperation();
    // Told before the running step reaches its next cancellation point.
    EXPECT_TRUE(c->isCancelling());
    EXPECT_FALSE(c->canCancelOperation());
    EXPECT_EQ(c->operationDescription(), "Cancelling\u2026");
    gated->release();
    finish(*c);
    EXPECT_TRUE(
        logged(*c, "Ignored request while another operation is running: Uninstalling 2 application(s)"));
    EXPECT_TRUE(logged(*c, "Cancellation requested by user."));
    EXPECT_TRUE(exists(at("~/.local/bin/claude"))) << "cancelled before the first path";
    EXPECT_TRUE(exists(at("~/.hermes")));
    // Told as the user asked for it, with what was done before, the cancellation not an error.
    const ResultAlert& result = c->resultAlert().value();
    EXPECT_EQ(result.outcome, ResultOutcome::cancelled);
    EXPECT_EQ(result.title, "Cancelled");
    EXPECT_EQ(statusLabel(result.outcome), "CANCELLED");
    EXPECT_EQ(result.message().find("Operation cancelled."), std::string::npos) << result.message();
    EXPECT_EQ(result.summary.rfind("Stopped at your request; what was done before stays done.\n"
                                   "Removed 0 filesystem items for 2 application(s).\nFreed 0 B on disk.",
                                   0),
              0u)
        << result.summary;
    EXPECT_EQ(result.errors, std::vector<std::string>{"Claude Code (CLI): Claude Code still has installed "
                                                      "runtime evidence after cleanup."});
}

TEST_F(ControllerOperationsTest, ProgressText) {
    writeFile(at("~/.local/bin/vllm"), "", 0755);
    auto c = controller();
    scan(*c);
    std::vector<std::string> descriptions;
    c->addObserver([&](Published which) {
        if (which == Published::operationDescription) descriptions.push_back(c->operationDescription());
    });
    c->perform({PendingConfirmation::Apps{detected(*c, {"vLLM"}), false}});
    finish(*c);
    EXPECT_NE(std::find(descriptions.begin(), descriptions.end(), "Removing\u2026 1 item so far"),
              descriptions.end());
}

TEST_F(ControllerOperationsTest, ModelDeletionSuccessAndFailure) {
    std::string folder = at("~/.cache/huggingface/hub/models--org--model");
    writeFile(folder + "/blobs/a", "x");
    auto c = controller();
    scan(*c);
    ASSERT_EQ(c->localModels().size(), 0u) << "the rooted catalogue does not move model stores";
    c->perform({PendingConfirmation::Model{LocalModel{"org/model", "HuggingFace / vLLM", 1, folder, false}}});
    EXPECT_EQ(c->operationDescription(), "Deleting org/model");
    finish(*c);
    EXPECT_TRUE(logged(*c, "Deleting local model: org/model (HuggingFace / vLLM)"));
    EXPECT_EQ(c->resultAlert().value().title, "Model Deleted");
    // Performed, the deletion is planned just before it runs and measured against that plan.
    const std::string message = c->resultAlert().value().message();
    EXPECT_EQ(message.substr(0, message.find('\n')), "Removed model org/model.");
    EXPECT_NE(message.find("\nFreed "), std::string::npos) << message;
    EXPECT_FALSE(exists(folder));

    writeFile(at("/real/q.gguf"));
    symlink(at("/real").c_str(), at("/linked").c_str());
    c->perform({PendingConfirmation::Model{
        LocalModel{"q.gguf", "LM Studio (GGUF)", 1, at("/linked/q.gguf"), false}}});
    finish(*c);
    EXPECT_EQ(c->resultAlert().value().title, "Model Deletion Failed");
    EXPECT_EQ(c->resultAlert().value().outcome, ResultOutcome::errors);
    EXPECT_EQ(c->resultAlert().value().retainedPaths.size(), 0U);
}

// ~/.codex belongs to ChatGPT and to Codex Tooling: one of them alone never takes the other's data.
TEST_F(ControllerOperationsTest, SharedDataStaysWithTheOtherInstalledApplication) {
    writeFile(at("~/.local/bin/codex"), "", 0755);
    writeFile(at("~/.codex/auth.json"), "token");
    writeFile(at("~/.codex/sessions/one.jsonl"), "{}");
    auto c = controller();
    scan(*c);
    auto chatgpt =
        std::find_if(c->apps().begin(), c->apps().end(), [](auto& a) { return a.name == "ChatGPT"; });
    EXPECT_FALSE(chatgpt->isDetected) << "Codex Tooling's folder is not ChatGPT's remaining data";

    writeFile(at("/Applications/ChatGPT.app/Contents/Info.plist"));
    scan(*c);
    // The notes come with the plan, shown before the code.
    auto planned = [&](const std::vector<std::string>& names) {
        std::optional<PendingConfirmation> ready;
        c->planConfirmation(c->uninstallConfirmation(detected(*c, names), false),
                            [&](PendingConfirmation p) { ready = std::move(p); });
        queue->runUntil([&] { return ready.has_value(); });
        return *ready;
    };
    auto confirmation = planned({"ChatGPT"});
    EXPECT_NE(
        modalMessage(confirmation).find("ChatGPT: " + at("~/.codex") + " (kept: also used by Codex Tooling)"),
        std::string::npos)
        << "the confirmation says so before the code: " << modalMessage(confirmation);
    EXPECT_EQ(modalMessage(planned({"ChatGPT", "Codex Tooling"})).find("kept: also used by"),
              std::string::npos);
    c->perform({PendingConfirmation::Apps{detected(*c, {"ChatGPT"}), false}});
    finish(*c);
    EXPECT_FALSE(exists(at("/Applications/ChatGPT.app")));
    EXPECT_TRUE(exists(at("~/.codex/sessions/one.jsonl"))) << "another installed application's data";
    EXPECT_EQ(c->resultAlert().value().outcome, ResultOutcome::complete)
        << c->resultAlert().value().message();
    EXPECT_NE(c->resultAlert().value().message().find("ChatGPT: " + at("~/.codex") +
                                                      " (kept: also used by Codex Tooling)"),
              std::string::npos)
        << c->resultAlert().value().message();
    EXPECT_TRUE(logged(*c, "Kept " + at("~/.codex") + ": also used by Codex Tooling"));

    writeFile(at("/Applications/ChatGPT.app/Contents/Info.plist"));
    scan(*c);
    c->perform({PendingConfirmation::Apps{detected(*c, {"ChatGPT", "Codex Tooling"}), false}});
    finish(*c);
    EXPECT_FALSE(exists(at("~/.codex"))) << "every application that lists it was selected";
}

TEST_F(ControllerOperationsTest, TheResultSaysWhyAKeptCredentialWasKeptAndCountsEveryRemovedItem) {
    writeFile(at("/Applications/Ollama.app/Contents/Info.plist"));
    writeFile(at("/Applications/Ollama.app/Contents/Resources/a"));
    writeFile(at("/Applications/Ollama.app/Contents/Resources/b"));
    writeFile(at("/Applications/Ollama.app/Contents/id_ed25519"), "key");
    auto c = controller();
    scan(*c);
    c->perform({PendingConfirmation::Apps{detected(*c, {"Ollama"}), true}});
    finish(*c);
    EXPECT_TRUE(exists(at("/Applications/Ollama.app/Contents/id_ed25519")));
    EXPECT_FALSE(exists(at("/Applications/Ollama.app/Contents/Resources")));
    EXPECT_NE(c->resultAlert().value().message().find(at("/Applications/Ollama.app/Contents/id_ed25519") +
                                                      " (kept: credential"),
              std::string::npos)
        << c->resultAlert().value().message();
    EXPECT_EQ(c->resultAlert().value().message().rfind("Removed 4 filesystem items", 0), 0u)
        << "Info.plist, Resources and its two files: " << c->resultAlert().value().message();
}

TEST_F(ControllerOperationsTest, SelfUninstallIsOfferedOnlyForAnInstalledCopy) {
    EXPECT_FALSE(controller()->canSelfUninstall()) << "a build folder";
    bundle = at("/Applications/Tarnwick.app");
    EXPECT_TRUE(controller()->canSelfUninstall()) << "an .app bundle";
}

// Claude Code's native Linux install: versions in ~/.local/share/claude, the command a link into
// them, its settings file and backups beside the home's other files.
TEST_F(ControllerOperationsTest, ShieldOffLeavesNoFileOfANativeClaudeCodeInstall) {
    writeFile(at("~/.local/share/claude/versions/2.0.1"), "#!/bin/sh\n", 0755);
    testing::makeDirectories(at("~/.local/bin"));
    ASSERT_EQ(symlink(at("~/.local/share/claude/versions/2.0.1").c_str(), at("~/.local/bin/claude").c_str()),
              0);
    writeFile(at("~/.claude.json"), "{\"primaryApiKey\":\"secret\"}");
    writeFile(at("~/.claude.json.backup.1"), "{}");
    writeFile(at("~/.claude/.credentials.json"), "secret");
    writeFile(at("~/.local/state/claude/locks/x"));
    writeFile(at("~/.local/share/other-tool/keep"));
    auto c = controller();
    scan(*c);
    c->perform({PendingConfirmation::Apps{detected(*c, {"Claude Code"}), false}});
    finish(*c);
    for (const char* gone : {"~/.local/share/claude", "~/.local/bin/claude", "~/.claude.json",
                             "~/.claude.json.backup.1", "~/.claude", "~/.local/state/claude"}) {
        struct stat info;
        EXPECT_NE(lstat(at(gone).c_str(), &info), 0) << gone;
    }
    EXPECT_TRUE(exists(at("~/.local/share/other-tool/keep")));
    EXPECT_EQ(c->resultAlert().value().outcome, ResultOutcome::complete)
        << c->resultAlert().value().message();
}

TEST_F(ControllerOperationsTest, APackageInstallIsLeftToThePackageManager) {
    executable = at("/usr/bin/tarnwick");
    bundle = at("/usr/bin");
    writeFile(executable, "", 0755);
    writeFile(at("/usr/share/tarnwick/installed-by-package"));
    auto c = controller();
    EXPECT_TRUE(c->canSelfUninstall()) << "offered, to say how it goes";
    c->perform({PendingConfirmation::SelfUninstall{}});
    finish(*c);
    EXPECT_NE(c->resultAlert().value().message().find(
                  "remove it with the package manager: sudo apt-get remove tarnwick"),
              std::string::npos)
        << c->resultAlert().value().message();
    EXPECT_TRUE(exists(executable));
    EXPECT_EQ(exitStatus, std::nullopt);
}

// Both front ends carry a confirmed action out through this one entry.
TEST_F(ControllerOperationsTest, PerformCarriesOutWhatTheConfirmationCaptured) {
    std::string folder = at("~/.cache/huggingface/hub/models--org--model");
    writeFile(folder + "/blobs/a", "x");
    plantClaudeCodeAndHermes();
    auto c = controller();
    scan(*c);
    c->perform({PendingConfirmation::Model{LocalModel{"org/model", "HuggingFace / vLLM", 1, folder, false}}});
    EXPECT_EQ(c->operationDescription(), "Deleting org/model");
    finish(*c);
    EXPECT_FALSE(exists(folder));

    c->perform({PendingConfirmation::Apps{detected(*c, {"Hermes"}), false}});
    EXPECT_EQ(c->operationDescription(), "Uninstalling 1 application(s)");
    finish(*c);
    EXPECT_FALSE(exists(at("~/.hermes"))) << "the Shield value captured at confirmation was off";
    EXPECT_TRUE(exists(at("~/.claude"))) << "only what was confirmed";
}

// The worker never holds the controller: dropping it mid-operation waits for the running step,
// skips the remaining applications and the rescan, and leaves nothing running behind it.
TEST_F(ControllerOperationsTest, ClosingDuringAnOperationWaitsForTheStepAndEndsCleanly) {
    plantClaudeCodeAndHermes();
    auto gated = std::make_shared<GatedRunner>(runner, "uninstall");
    auto c = controller(gated, "/scratch/docker");  // a rescan would ask this client for its context
    scan(*c);
    c->perform({PendingConfirmation::Apps{detected(*c, {"Claude Code", "Hermes"}), false}});
    gated->waitUntilReached();  // the npm step of the first entry is running
    size_t runsBefore = runner->runs().size();
    // The step ends only once the controller is being destroyed, so closing precedes its end.
    std::weak_ptr<UninstallerViewModel> watched = c;
    std::thread releaser([&] {
        while (!watched.expired()) std::this_thread::yield();
        gated->release();
    });
    c.reset();  // returns once the worker has reached its next cancellation point
    releaser.join();
    queue->drainPending();
    EXPECT_TRUE(exists(at("~/.hermes"))) << "the second application was not started";
    auto runs = runner->runs();
    EXPECT_FALSE(std::any_of(runs.begin() + static_cast<long>(runsBefore), runs.end(), [](auto& r) {
        return r.arguments.size() > 1 && r.arguments[0] == "context";
    })) << "no rescan after closing";
}

TEST_F(ControllerOperationsTest, ContainerStopAndRemoval) {
    DockerConnection connection{{"--context", "desktop"}, "desktop"};
    std::string id(64, '1');
    DockerContainer running{id, "web", "app", "Up 2 hours", connection};
    DockerContainer exited{id, "job", "app", "Exited (0) 1 hour ago", connection};
    runner->answer("stop", ScriptedRunner::ok(id + "\n"));
    runner->answer("rm", ScriptedRunner::ok(id + "\n"));
    auto c = controller(nullptr, "/fake/docker");

    c->stopContainer(running);
    finish(*c);
    EXPECT_TRUE(logged(*c, "Stopping Docker container: web (" + id + ")..."));
    // A routine success is told in the console and the rescanned row; its result, which the
    // command line prints, is marked for the window to leave unshown.
    ASSERT_TRUE(c->resultAlert().has_value());
    EXPECT_TRUE(c->resultAlert()->routine);
    EXPECT_TRUE(logged(*c, "Stopped web."));
    c->dismissResultAlert();

    // The container commands, leaving out the rescan's own docker runs.
    auto containerRuns = [&] {
        std::vector<std::vector<std::string>> found;
        for (const auto& run : runner->runs()) {
            if (run.arguments.size() == 5 && run.arguments[2] == "container") found.push_back(run.arguments);
        }
        return found;
    };
    c->perform({PendingConfirmation::Container{exited}});
    finish(*c);
    auto runs = containerRuns();
    ASSERT_EQ(runs.size(), 2u) << "an exited container is only removed";
    EXPECT_EQ(runs.back(), (std::vector<std::string>{"--context", "desktop", "container", "rm", id}));
    EXPECT_EQ(c->resultAlert().value().title, "Container Removed");

    c->perform({PendingConfirmation::Container{running}});
    finish(*c);
    runs = containerRuns();
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[2][3], "stop");
    EXPECT_EQ(runs[3][3], "rm");

    auto refusing = std::make_shared<ScriptedRunner>();
    refusing->answer("stop", ScriptedRunner::failed("Error response from daemon: cannot stop\n"));
    auto d = controller(refusing, "/fake/docker");
    d->perform({PendingConfirmation::Container{running}});
    finish(*d);
    EXPECT_EQ(d->resultAlert().value().title, "Removal Failed");
    EXPECT_EQ(d->resultAlert().value().message(),
              "Could not stop web: Error response from daemon: cannot stop");
}

TEST_F(ControllerOperationsTest, DockerGoneBetweenScanAndAction) {
    DockerContainer web{std::string(64, '1'), "web", "app", "Up", {{"--context", "x"}, "x"}};
    auto c = controller(nullptr, std::nullopt);
    c->stopContainer(web);
    finish(*c);
    EXPECT_EQ(c->resultAlert().value().title, "Stop Failed");
    EXPECT_TRUE(logged(*c, "Could not stop web: Docker CLI is no longer available."));
    c->perform({PendingConfirmation::Container{web}});
    finish(*c);
    EXPECT_EQ(c->resultAlert().value().message(), "Docker CLI is no longer available.");
    auto lines = messages(*c);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Docker CLI is no longer available."), 0)
        << "not logged";
    DockerImage image{
        "sha256:" + std::string(64, 'a'), {}, "1MB", DockerImageUsage::unused, {{"--context", "x"}, "x"}};
    c->perform({PendingConfirmation::Image{image}});
    finish(*c);
    EXPECT_EQ(c->resultAlert().value().title, "Image Removal Failed");
    EXPECT_TRUE(logged(*c, "Docker CLI is no longer available."));
}

TEST_F(ControllerOperationsTest, ImageRemoval) {
    std::string id = "sha256:" + std::string(64, 'a');
    runner->answer("rm", ScriptedRunner::ok("Deleted: " + id + "\n"));
    auto c = controller(nullptr, "/fake/docker");
    DockerImage image{id, {"app:1"}, "1MB", DockerImageUsage::unused, {{"--context", "colima"}, "colima"}};
    c->perform({PendingConfirmation::Image{image}});
    EXPECT_EQ(c->operationDescription(), "Removing Docker image aaaaaaaaaaaa");
    finish(*c);
    EXPECT_TRUE(logged(*c, "Removing Docker image: app:1 (" + id + ") from colima..."));
    EXPECT_EQ(c->resultAlert().value().title, "Docker Image Removed");
    auto runs = runner->runs();
    EXPECT_TRUE(std::any_of(runs.begin(), runs.end(), [&](auto& run) {
        return run.executable == "/fake/docker" &&
               run.arguments == std::vector<std::string>{"--context", "colima", "image", "rm", "--", id};
    }));
}

TEST_F(ControllerOperationsTest, SelfUninstallFailureAndSuccess) {
    bundle = root / "build/src/cli";
    auto c = controller();
    c->perform({PendingConfirmation::SelfUninstall{}});
    finish(*c);
    EXPECT_EQ(c->resultAlert().value().title, "Self-Uninstall Failed");
    EXPECT_EQ(c->resultAlert().value().message(), "Self-uninstall requires an installed .app bundle.");
    EXPECT_TRUE(logged(*c, "Self-uninstall failed: Self-uninstall requires an installed .app bundle."));
    EXPECT_FALSE(exitStatus.has_value());

    bundle = testing::scratchHome() + "/Applications/Tarnwick.app";
    writeFile(bundle + "/Contents/Info.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
              "<key>CFBundleIdentifier</key><string>com.user.Tarnwick</string></dict></plist>\n");
    c->perform({PendingConfirmation::SelfUninstall{}});
    queue->runUntil([&] { return exitStatus.has_value(); });
    EXPECT_EQ(exitStatus, 0);
    EXPECT_FALSE(exists(bundle));
}

// Ending the process is the front end's decision: without one the controller only ends the operation.
TEST_F(ControllerOperationsTest, SelfUninstallWithoutAnExitHandlerEndsOnlyTheOperation) {
    passExitHandler = false;
    bundle = testing::scratchHome() + "/Applications/Tarnwick.app";
    writeFile(bundle + "/Contents/Info.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
              "<key>CFBundleIdentifier</key><string>com.user.Tarnwick</string></dict></plist>\n");
    // In a child: a process ended by the controller would look like a test that passed.
    EXPECT_EXIT(
        {
            auto c = controller();
            c->perform({PendingConfirmation::SelfUninstall{}});
            finish(*c);
            bool ended = c->resultAlert() && c->resultAlert()->title == "Tarnwick Uninstalled" &&
                         !c->isBusy() && !exists(bundle);
            c.reset();
            _exit(ended ? 7 : 1);
        },
        ::testing::ExitedWithCode(7), "");
}

// The scan finds what the stores hold that nothing uses; the confirmed clean checks it again.
// The store the controller's scan reads (under the process's HOME): one model and two unused blobs.
struct OrphanedStore {
    testing::PlantedOllamaStore store{testing::scratchHome() + "/.ollama/models"};
    std::string config = store.blob("config");
    std::string manifest = store.manifest("m", "latest", config, {});
    std::string taken = store.blob("taken by a new manifest");
    std::string other = store.blob("nobody's");

    ~OrphanedStore() { testing::removeTree(testing::scratchHome() + "/.ollama"); }
    void nameTakenInANewManifest() { store.manifest("new", "latest", config, {taken}); }
};

TEST_F(ControllerOperationsTest, ReclaimIsCheckedAgainAtConfirmation) {
    OrphanedStore planted;
    auto& store = planted.store;
    const std::string& kept = planted.taken;
    const std::string& gone = planted.other;
    auto c = controller();
    scan(*c);
    ASSERT_EQ(c->reclaimable().findings.size(), 2u);
    auto confirmation = c->reclaimConfirmation({ReclaimKind::ollamaOrphans});
    EXPECT_EQ(modalTitle(confirmation), "Reclaim " + formatByteCount(23 + 8) + "?");
    EXPECT_EQ(actionTitle(confirmation), "Clean");
    EXPECT_NE(modalMessage(confirmation).find("Ollama blobs no model uses: 2"), std::string::npos)
        << modalMessage(confirmation);
    EXPECT_TRUE(
        std::get<PendingConfirmation::Reclaim>(c->reclaimConfirmation({ReclaimKind::duplicates}).action)
            .findings.empty());

    planted.nameTakenInANewManifest();
    c->perform(confirmation);
    EXPECT_EQ(c->operationDescription(), "Reclaiming space");
    finish(*c);
    EXPECT_TRUE(exists(store.blobPath(kept)));
    EXPECT_FALSE(exists(store.blobPath(gone)));
    EXPECT_EQ(c->resultAlert().value().title, "Space Partly Reclaimed");
    EXPECT_EQ(c->resultAlert().value().outcome, ResultOutcome::dataRemaining);
    // The figures measured on disk, as the result reports them.
    ASSERT_TRUE(c->resultAlert().value().measured);
    auto freed = c->resultAlert().value().measured->bytesFreed;
    EXPECT_GT(freed, 0u);
    EXPECT_EQ(c->resultAlert().value().message().rfind(
                  "Freed " + formatByteCount(static_cast<int64_t>(freed)) + " (" + std::to_string(freed) +
                      " bytes) from 1 item(s).\n",
                  0),
              0u)
        << c->resultAlert().value().message();
    EXPECT_TRUE(logged(*c, "Removed: Blob " + gone.substr(0, 12) + " in " + store.folder()));
    EXPECT_TRUE(c->reclaimable().findings.empty()) << "the rescan after the clean is published";
}

// With the plan shown before the code, the check happens in the plan step: a blob a new manifest
// names changes the selection, so nothing goes and the new plan, without that blob, asks again.
TEST_F(ControllerOperationsTest, APlannedReclaimWhoseBlobANewManifestNamesPlansAgain) {
    OrphanedStore planted;
    auto& store = planted.store;
    const std::string& taken = planted.taken;
    const std::string& other = planted.other;
    auto c = controller();
    scan(*c);
    std::optional<PendingConfirmation> planned;
    c->planConfirmation(c->reclaimConfirmation({}), [&](PendingConfirmation p) { planned = std::move(p); });
    queue->runUntil([&] { return planned.has_value(); });
    ASSERT_TRUE(planned->plan);
    EXPECT_EQ(planned->plan->targets.size(), 2u);

    planted.nameTakenInANewManifest();
    c->perform(*planned);
    finish(*c);
    auto replanned = c->takeReplannedConfirmation();
    ASSERT_TRUE(replanned);
    EXPECT_TRUE(exists(store.blobPath(taken)));
    EXPECT_TRUE(exists(store.blobPath(other))) << "nothing goes until the new plan is confirmed";
    ASSERT_EQ(replanned->plan->targets.size(), 1u);
    EXPECT_EQ(replanned->plan->targets[0].path, store.blobPath(other));
    EXPECT_NE(replanned->plan->notes.at(0).text.find("no longer reclaimable"), std::string::npos);

    c->perform(*replanned);
    finish(*c);
    EXPECT_FALSE(c->takeReplannedConfirmation());
    EXPECT_TRUE(exists(store.blobPath(taken)));
    EXPECT_FALSE(exists(store.blobPath(other)));
    EXPECT_EQ(c->resultAlert().value().outcome, ResultOutcome::dataRemaining)
        << c->resultAlert().value().message();
}

}  // namespace
}  // namespace tarnwick
