#include "process/RunningProcessMatch.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "process/ShellCommandRunner.h"
#include "support/FixedProcesses.h"
#include "support/PipedChild.h"
#include "support/ScratchHome.h"
#include "support/ScriptedRunner.h"

namespace tarnwick {
namespace {

using testing::PipedChild;
using testing::processRunning;
using testing::writeFile;

class RunningProcessMatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(root / ".local/share/claude/versions/2.0.1",
                  "\x7f"
                  "ELF",
                  0755);
        testing::makeDirectories(root / ".local/bin");
        ASSERT_EQ(symlink((root / ".local/share/claude/versions/2.0.1").c_str(),
                          (root / ".local/bin/claude").c_str()),
                  0);
        writeFile(package + "/cli.js", "#!/usr/bin/env node\n", 0755);
        ASSERT_EQ(symlink((root / "npm/lib/node_modules").c_str(), (root / "linked").c_str()), 0);
        writeFile(root / ".claude/settings.json", "{}");
    }
    std::optional<RunningProcess> first(const ProcessEntry& process) const {
        return firstRunning(ProcessTable{{process}, std::nullopt}, match, getpid(), getuid());
    }

    testing::ScratchDirectory root{"running"};
    std::string package = root / "npm/lib/node_modules/@anthropic-ai/claude-code";
    // What the uninstall takes away: the installed program and the data folder.
    ProcessMatch match{{"claude", "codex app-server", "hermes_cli.main", "hermes_kernel_runner.py"},
                       {root / ".local/bin/claude", package, root / ".claude"}};
};

TEST_F(RunningProcessMatchTest, AProcessMatchesByWhatItRunsOrByItsNameNotByWhatItMentions) {
    long otherUser = static_cast<long>(getuid()) + 1;
    auto withUser = [](ProcessEntry entry, long uid) {
        entry.uid = uid;
        return entry;
    };
    auto withCwd = [](ProcessEntry entry, std::string cwd) {
        entry.workingFolder = std::move(cwd);
        return entry;
    };
    auto zombie = [](ProcessEntry entry) {
        entry.zombie = true;
        entry.arguments.clear();
        return entry;
    };
    auto named = [](ProcessEntry entry, std::string name) {
        entry.name = std::move(name);
        return entry;
    };
    std::string version = root / ".local/share/claude/versions/2.0.1";
    struct Case {
        const char* name;
        ProcessEntry process;
        bool runs;
    };
    const Case cases[] = {
        {"node running the package's script",
         processRunning(7001, {"node", package + "/cli.js", "--resume"}, "/usr/bin/node"), true},
        {"the script reached through a linked folder",
         processRunning(7002, {"/usr/bin/node", root / "linked/@anthropic-ai/claude-code/cli.js"}), true},
        {"a relative script in its working folder",
         withCwd(processRunning(7003, {"node", "./cli.js"}), package), true},
        {"the native program, by the file it executes", named(processRunning(7004, {"x"}, version), "2.0.1"),
         true},
        {"argv[0] the installed link", processRunning(7005, {root / ".local/bin/claude", "-p"}), true},
        {"another user running our installed program",
         withUser(processRunning(7006, {"x"}, version), otherUser), true},
        {"ours, by argv[0]'s name", processRunning(7007, {"claude", "--resume"}, "/opt/elsewhere/2.0.0"),
         true},
        {"ours, by the short name alone", named(processRunning(7008, {"/opt/elsewhere/2.0.0"}), "claude"),
         true},
        {"a command of two words", processRunning(7009, {"/usr/local/bin/codex", "app-server", "--stdio"}),
         true},
        {"a module run by python", processRunning(7010, {"/usr/bin/python3", "-u", "-m", "hermes_cli.main"}),
         true},
        {"a script run by python", processRunning(7011, {"python3.12", "/srv/hermes_kernel_runner.py"}),
         true},
        {"the program that started this one", processRunning(getppid(), {"claude"}), true},
        {"tail on a settings file",
         processRunning(7101, {"tail", "-f", root / ".claude/settings.json"}, "/usr/bin/tail"), false},
        {"tail on the package's script",
         processRunning(7102, {"tail", "-f", package + "/cli.js"}, "/usr/bin/tail"), false},
        {"a search naming the tool", processRunning(7103, {"grep", "-r", "claude", root / ".claude"}), false},
        {"a zombie", zombie(processRunning(7104, {"claude"}, version)), false},
        {"another user's own copy",
         withUser(processRunning(7105, {"claude"}, "/home/other/.local/share/claude/versions/2.0.1"),
                  otherUser),
         false},
        {"a longer name", processRunning(7106, {"/usr/bin/claude-helper"}), false},
        {"the first word of a two-word command", processRunning(7107, {"codex", "exec"}), false},
        {"this process", processRunning(getpid(), {"claude"}, version), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto found = first(c.process);
        EXPECT_EQ(found.has_value(), c.runs);
        if (found) {
            EXPECT_EQ(found->pid, c.process.pid);
        }
    }
    auto twoWords = first(processRunning(7009, {"/usr/local/bin/codex", "app-server", "--stdio"}));
    ASSERT_TRUE(twoWords);
    EXPECT_EQ(twoWords->commandLine, "/usr/local/bin/codex app-server --stdio");
}

TEST(RunningCheck, AnUnreadableTableIsNoAnswerAndAToolWithoutNamesIsNeverRunning) {
    int reads = 0;
    ProcessTableSource blind = [&reads] {
        ++reads;
        return ProcessTable{{}, "/proc: Permission denied"};
    };
    EXPECT_EQ(checkRunning(blind, {{"claude"}, {}}),
              (RunningCheck{std::nullopt, "/proc: Permission denied"}));
    EXPECT_EQ(checkRunning(blind, {{}, {"/opt/ollama"}}), RunningCheck{});
    EXPECT_EQ(reads, 1) << "a tool without names reads nothing";
}

#ifdef __linux__

// Every check below reads this machine's /proc; no `ps` is run (the runner refuses everything).
ApplicationUninstallService::ProcessAliveChecker liveWithoutPs() {
    return ApplicationUninstallService::liveProcessAliveChecker(std::make_shared<testing::ScriptedRunner>());
}

TEST_F(RunningProcessMatchTest, LiveAScriptRunningFromTheLocationIsSeenATailOnAFileInsideIsNot) {
    std::string tool = root / "app/bin/tool";
    writeFile(tool, "#!/bin/sh\necho ready\nread line\n", 0755);
    writeFile(root / "app/data.log", "started\n");
    ProcessMatch where{{"tarnwick-test-no-such-name"}, {root / "app"}};
    auto alive = liveWithoutPs();
    {
        PipedChild script({tool});
        ASSERT_EQ(script.firstLine(), "ready");
        auto check = alive(where);
        ASSERT_FALSE(check.unknown) << *check.unknown;
        ASSERT_TRUE(check.running);
        EXPECT_EQ(check.running->pid, script.pid());
        EXPECT_EQ(check.running->commandLine, "/bin/sh " + tool);
    }
    PipedChild tail({"/usr/bin/tail", "-f", root / "app/data.log"});
    ASSERT_EQ(tail.firstLine(), "started");
    auto check = alive(where);
    ASSERT_FALSE(check.unknown) << *check.unknown;
    EXPECT_FALSE(check.running) << check.running->commandLine;
}

TEST(RunningCheckLive, AProcessThatEndedIsNotRunning) {
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::string name = "tw-z" + std::to_string(getpid() % 100000);
    pid_t child = fork();
    if (child == 0) {
        close(gate[1]);
        prctl(PR_SET_NAME, name.c_str());
        char c;
        (void)!read(gate[0], &c, 1);
        _exit(0);
    }
    close(gate[0]);
    auto alive = liveWithoutPs();
    // Forked, so the name may not be set yet: seen once it is.
    std::optional<RunningProcess> seen;
    for (int i = 0; i < 100000 && !seen; ++i) seen = alive({{name}, {}}).running;
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->pid, child);
    close(gate[1]);
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);  // a zombie now
    auto check = alive({{name}, {}});
    EXPECT_FALSE(check.unknown);
    EXPECT_FALSE(check.running) << "a zombie runs nothing";
    waitpid(child, nullptr, 0);
}

// Inside a mount namespace of its own, /usr/bin/ps is replaced by a file that cannot run; the
// check still sees a running tool.
TEST_F(RunningProcessMatchTest, LiveAPsThatCannotRunDoesNotBlindTheCheck) {
    if (geteuid() != 0) GTEST_SKIP() << "mount namespaces need root";
    std::string tool = root / "app/bin/tool";
    writeFile(tool, "#!/bin/sh\necho ready\nread line\n", 0755);
    writeFile(root / "broken-ps", "", 0644);
    PipedChild script({tool});
    ASSERT_EQ(script.firstLine(), "ready");
    int result[2];
    ASSERT_EQ(pipe(result), 0);
    pid_t inside = fork();
    if (inside == 0) {
        close(result[0]);
        long found = -10;
        if (unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            mount((root / "broken-ps").c_str(), "/usr/bin/ps", nullptr, MS_BIND, nullptr) == 0) {
            ShellCommandRunner runner;
            found = runner.run("/bin/ps", {"-e"}, 5.0).succeeded() ? -20 : -1;
            if (found == -1) {
                auto check = ApplicationUninstallService::liveProcessAliveChecker()(
                    {{"no-such-name"}, {root / "app"}});
                if (check.running) found = check.running->pid;
            }
        }
        (void)!write(result[1], &found, sizeof found);
        _exit(0);
    }
    close(result[1]);
    long found = -30;
    (void)!read(result[0], &found, sizeof found);
    close(result[0]);
    waitpid(inside, nullptr, 0);
    if (found == -10) GTEST_SKIP() << "cannot stage a mount namespace here";
    ASSERT_NE(found, -20) << "ps still runs inside the namespace";
    EXPECT_EQ(found, script.pid());
}

#endif

}  // namespace
}  // namespace tarnwick
