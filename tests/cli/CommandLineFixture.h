#pragma once

// The tarnwick executable as a child process, on a scratch HOME with fake npm and ollama programs
// and a scratch system root.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "support/ScratchHome.h"
#include "support/TarnwickChild.h"
#include "support/TreeSnapshot.h"
#include "uninstall/ApplicationUninstallService.h"

namespace tarnwick::testing {

/// A named pipe a fake program waits on, once it has marked that it started, until the test lets
/// it go. Held open for reading and writing, so that neither side blocks on opening it.
class Gate {
public:
    explicit Gate(const std::string& path) {
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
        fd_ = open(path.c_str(), O_RDWR | O_CLOEXEC);
    }
    ~Gate() {
        release();
        if (fd_ >= 0) close(fd_);
    }
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

    void release() {
        if (fd_ >= 0 && !released_) (void)!write(fd_, "go\n", 3);
        released_ = true;
    }

private:
    int fd_ = -1;
    bool released_ = false;
};

/// Shell lines that, the first time they run, mark "$HOME/NAME-started" and wait at the gate
/// "$HOME/NAME-gate" when there is one.
inline std::string gatedStart(const std::string& name) {
    return "if [ -p \"$HOME/" + name + "-gate\" ] && [ ! -f \"$HOME/" + name + "-started\" ]; then\n" +
           "  : > \"$HOME/" + name + "-started\"\n  read line < \"$HOME/" + name + "-gate\"\nfi\n";
}

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (ApplicationUninstallService::liveProcessAliveChecker()({{"claude", "hermes_cli.main"}, {}})
                .running) {
            GTEST_SKIP() << "a Claude Code or Hermes process runs on this machine";
        }
        makeDirectories(root);
        writeFile(home / ".local/bin/npm",
                  "#!/bin/sh\necho \"$@\" >> \"$HOME/npm-calls\"\n" + gatedStart("npm") + "exit 0\n", 0755);
        writeFile(home / ".local/bin/ollama",
                  "#!/bin/sh\n[ -f \"$HOME/ollama-fails\" ] && { echo 'Error: ollama is not running' >&2; "
                  "exit 1; }\n"
                  "echo \"$@\" >> \"$HOME/ollama-calls\"\nexit 0\n",
                  0755);
    }
    void plant() {
        writeFile(home / ".local/bin/claude", "#!/bin/sh\n", 0755);
        writeFile(home / ".claude/.credentials.json", "secret");
        writeFile(home / ".hermes/.env", "KEY=secret");
        writeFile(home / ".hermes/vault/master", "secret");
        writeFile(home / ".ollama/models/manifests/registry.ollama.ai/library/llama3/latest",
                  R"({"config":{"size":1},"layers":[{"size":2}]})");
    }
    /// Runs tarnwick with `arguments` as they are (they name the root themselves).
    CommandResult tarnwickAsGiven(std::vector<std::string> arguments,
                                  ChildTerminal terminal = ChildTerminal::none,
                                  std::function<void(ChildControl&)> whileRunning = {},
                                  const std::string& executable = TARNWICK_CLI_PATH) {
        TarnwickChild child{std::move(arguments), home.path(), terminal, {}, std::move(whileRunning)};
        return runTarnwick(executable, child);
    }
    /// Runs tarnwick with `arguments` and this test's system root.
    CommandResult tarnwick(std::vector<std::string> arguments, ChildTerminal terminal = ChildTerminal::none,
                           std::function<void(ChildControl&)> whileRunning = {}) {
        arguments.insert(arguments.end(), {"--root", root});
        return tarnwickAsGiven(std::move(arguments), terminal, std::move(whileRunning));
    }
    nlohmann::json scanJson() {
        auto result = tarnwick({"scan", "--json"});
        EXPECT_EQ(result.exitCode, 0);
        return nlohmann::json::parse(result.stdoutText);
    }
    static std::string status(const nlohmann::json& inventory, const std::string& name) {
        for (const auto& app : inventory["applications"]) {
            if (app["name"] == name) return app["status"];
        }
        return "missing";
    }
    static bool contains(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }

    ScratchDirectory home{"home"};
    ScratchDirectory system{"system"};
    std::string root = system / "root";
};

}  // namespace tarnwick::testing
