// The tarnwick executable as a child process, on a scratch HOME with fake npm and ollama programs.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "process/ShellCommandRunner.h"
#include "support/ScratchHome.h"
#include "support/TreeSnapshot.h"
#include "uninstall/ApplicationUninstallService.h"

namespace tarnwick {
namespace {

using testing::exists;
using testing::writeFile;

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A program of the same name earlier on the fixed search path would run instead of the fake.
        for (const char* name : {"npm", "ollama"}) {
            for (const char* folder : {"/usr/local/bin/", "/opt/homebrew/bin/"}) {
                if (access((std::string(folder) + name).c_str(), F_OK) == 0) {
                    GTEST_SKIP() << "a real " << name << " in " << folder << " would shadow the fake";
                }
            }
        }
        if (ApplicationUninstallService::liveProcessAliveChecker()({"claude", "hermes_cli.main"})) {
            GTEST_SKIP() << "a Claude Code or Hermes process runs on this machine";
        }
        writeFile(home / ".local/bin/npm", "#!/bin/sh\necho \"$@\" >> \"$HOME/npm-calls\"\nexit 0\n", 0755);
        writeFile(home / ".local/bin/ollama",
                  "#!/bin/sh\n[ -f \"$HOME/ollama-fails\" ] && { echo 'Error: ollama is not running' >&2; exit 1; }\n"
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
    CommandResult tarnwick(std::vector<std::string> arguments, bool withoutTerminal = false) {
        auto environment = ShellCommandRunner::defaultEnvironment();
        environment["HOME"] = home.path();
        environment.erase("DOCKER_HOST");
        environment.erase("DOCKER_CONTEXT");
        if (!withoutTerminal) return ShellCommandRunner(environment).run(TARNWICK_CLI_PATH, arguments, 60);
        arguments.insert(arguments.begin(), {"--wait", TARNWICK_CLI_PATH});
        return ShellCommandRunner(environment).run("/usr/bin/setsid", arguments, 60);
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

    testing::ScratchDirectory home{"home"};
};

TEST_F(CommandLineTest, ShieldOnKeepsCredentialsAndExitsDataRemains) {
    plant();
    auto result = tarnwick({"uninstall", "Claude Code", "Hermes", "--yes"});
    EXPECT_EQ(result.exitCode, 3) << result.stdoutText << result.stderrText;
    for (const char* kept : {".claude/.credentials.json", ".hermes/.env", ".hermes/vault/master"}) {
        EXPECT_TRUE(exists(home / kept)) << kept;
    }
    EXPECT_NE(result.stdoutText.find("DATA REMAINS\nUninstallation Completed with Data Remaining\n"), std::string::npos);
    EXPECT_NE(result.stdoutText.find("] [Safety Shield] Preserved: " + home / ".hermes/vault\n"), std::string::npos);
    EXPECT_NE(result.stdoutText.find("Hermes: " + home / ".hermes/vault"), std::string::npos);
    EXPECT_FALSE(exists(home / ".local/bin/claude"));
    EXPECT_TRUE(exists(home / "npm-calls"));

    auto inventory = scanJson();
    EXPECT_EQ(status(inventory, "Hermes"), "Data remains");
    EXPECT_EQ(status(inventory, "Claude Code"), "Data remains");
    EXPECT_EQ(status(inventory, "Gemini"), "Not found");
    ASSERT_EQ(inventory["models"].size(), 1u);
    EXPECT_EQ(inventory["models"][0]["name"], "llama3:latest");
    EXPECT_EQ(inventory["models"][0]["sizeBytes"], 3);
    EXPECT_TRUE(inventory["containers"].is_array());
    EXPECT_TRUE(inventory["docker"]["statusMessage"].is_string());
}

TEST_F(CommandLineTest, ShieldOffRemovesEverything) {
    plant();
    auto result = tarnwick({"uninstall", "Claude Code (CLI)", "Hermes", "--shield", "off", "--yes"});
    EXPECT_EQ(result.exitCode, 0) << result.stdoutText;
    EXPECT_FALSE(exists(home / ".claude"));
    EXPECT_FALSE(exists(home / ".hermes"));
    EXPECT_NE(result.stdoutText.find("COMPLETE\nUninstallation Completed\n"), std::string::npos);
}

TEST_F(CommandLineTest, ModelDeleteThroughTheFakeOllama) {
    plant();
    std::string manifest = home / ".ollama/models/manifests/registry.ollama.ai/library/llama3/latest";
    writeFile(home / "ollama-fails");
    auto failed = tarnwick({"model", "delete", "llama3:latest", "--yes"});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_NE(failed.stdoutText.find("Ollama could not remove llama3:latest: Error: ollama is not running"),
              std::string::npos);
    EXPECT_TRUE(exists(manifest));

    testing::removeTree(home / "ollama-fails");
    auto removed = tarnwick({"model", "delete", manifest, "--yes"});
    EXPECT_EQ(removed.exitCode, 0) << removed.stdoutText;
    EXPECT_FALSE(exists(manifest));
    EXPECT_NE(removed.stdoutText.find("Removed llama3:latest from Ollama."), std::string::npos);
}

TEST_F(CommandLineTest, WithoutATerminalNothingIsDeletedUnlessYes) {
    plant();
    auto before = testing::treeSnapshot(home.path());
    auto result = tarnwick({"uninstall", "Hermes", "--shield", "off"}, true);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.stderrText.find("needs the confirmation code typed at a terminal"), std::string::npos);
    auto model = tarnwick({"model", "delete", "llama3:latest"}, true);
    EXPECT_EQ(model.exitCode, 2);
    EXPECT_EQ(testing::treeSnapshot(home.path()), before);
}

TEST_F(CommandLineTest, UsageErrorsListWhatCanBeChosen) {
    plant();
    auto unknown = tarnwick({"uninstall", "Nonexistent", "--yes"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.stderrText.find("'Nonexistent' is not a detected application; detected: Ollama"),
              std::string::npos)
        << unknown.stderrText;
    EXPECT_EQ(tarnwick({"uninstall", "Gemini", "--yes"}).exitCode, 2) << "known but not detected";
    auto model = tarnwick({"model", "delete", "nothing", "--yes"});
    EXPECT_EQ(model.exitCode, 2);
    EXPECT_NE(model.stderrText.find("choose one of: llama3:latest"), std::string::npos);
    EXPECT_EQ(tarnwick({"uninstall"}).exitCode, 2);
    EXPECT_EQ(tarnwick({"uninstall", "Hermes", "--shield", "maybe"}).exitCode, 2);
    auto help = tarnwick({"model", "delete", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.stdoutText.find("Example: tarnwick model delete"), std::string::npos);
    EXPECT_TRUE(exists(home / ".hermes/.env"));
}

// Runs tarnwick on a pseudo-terminal and answers its code prompt with `answers` in turn, where "!"
// stands for the code shown and any other text is typed as it is.
struct TerminalRun {
    int status = -1;
    std::string output;
};

TerminalRun runOnTerminal(const std::string& home, const std::vector<std::string>& arguments,
                          const std::vector<std::string>& answers) {
    int master = -1;
    pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    if (child == 0) {
        setenv("HOME", home.c_str(), 1);
        unsetenv("DOCKER_HOST");
        std::vector<char*> argv{const_cast<char*>(TARNWICK_CLI_PATH)};
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(TARNWICK_CLI_PATH, argv.data());
        _exit(127);
    }
    TerminalRun run;
    size_t answered = 0, searchFrom = 0;
    std::string code;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd fd{master, POLLIN, 0};
        if (poll(&fd, 1, 200) > 0) {
            char buffer[4096];
            ssize_t count = read(master, buffer, sizeof buffer);
            if (count <= 0) break;
            run.output.append(buffer, static_cast<size_t>(count));
        }
        const std::string marker = "authorize the action: ";
        if (auto at = run.output.find(marker); code.empty() && at != std::string::npos &&
                                               run.output.size() >= at + marker.size() + 8) {
            code = run.output.substr(at + marker.size(), 8);
        }
        auto prompt = run.output.find("Code (", searchFrom);
        if (prompt != std::string::npos && answered < answers.size()) {
            std::string answer = answers[answered++] == "!" ? code : answers[answered - 1];
            answer += "\n";
            (void)write(master, answer.data(), answer.size());
            searchFrom = prompt + 1;
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    close(master);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST_F(CommandLineTest, CodeTypedAtTheTerminalWrongThenRight) {
    plant();
    auto run = runOnTerminal(home.path(), {"uninstall", "Hermes", "--shield", "off"}, {"1234", "abc", "!"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Uninstall 1 Application?"), std::string::npos);
    EXPECT_NE(run.output.find("That code does not match."), std::string::npos);
    EXPECT_FALSE(exists(home / ".hermes"));
}

TEST_F(CommandLineTest, ThreeWrongCodesCancel) {
    plant();
    auto run = runOnTerminal(home.path(), {"uninstall", "Hermes", "--shield", "off"}, {"1", "2", "3"});
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_TRUE(exists(home / ".hermes/.env"));
}

}  // namespace
}  // namespace tarnwick
