#include "process/ShellCommandRunner.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/HomeDirectory.h"
#include "support/ScratchHome.h"

namespace tarnwick {
namespace {

using testing::ScratchDirectory;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

CommandResult sh(const std::string& script, double timeout = 10, std::vector<std::string> extra = {}) {
    std::vector<std::string> arguments{"-c", script, "sh"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return ShellCommandRunner().run("/bin/sh", arguments, timeout);
}

// Read with plain read(2): a process that exits between open and read gives ESRCH,
// which std::ifstream turns into an exception.
std::string procStatText(const std::string& pid) {
    std::string path = std::string("/proc/").append(pid).append("/stat");
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char buffer[1024];
    ssize_t length = read(fd, buffer, sizeof buffer);
    close(fd);
    return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
}

// State letter of /proc/PID/stat, or 0 when the process is gone.
char processState(pid_t pid) {
    std::string text = procStatText(std::to_string(pid));
    auto close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() ? 0 : text[close + 2];
}

bool processIsGone(pid_t pid) {
    char state = processState(pid);
    return state == 0 || state == 'Z' || state == 'X';
}

bool waitFor(const std::function<bool()>& condition, double seconds = 10) {
    auto start = std::chrono::steady_clock::now();
    while (!condition()) {
        if (secondsSince(start) > seconds) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

size_t openDescriptorCount() {
    size_t count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir)) ++count;
        closedir(dir);
    }
    return count;
}

size_t zombieChildCount() {
    size_t count = 0;
    DIR* dir = opendir("/proc");
    if (!dir) return 0;
    std::string self = std::to_string(getpid());
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
        std::string text = procStatText(entry->d_name);
        auto close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(text.substr(close + 2));
        std::string state, parent;
        rest >> state >> parent;
        if (state == "Z" && parent == self) ++count;
    }
    closedir(dir);
    return count;
}

TEST(ShellCommandRunner, LargeOutputOnBothStreamsArrivesWhole) {
    const size_t size = 4 * 1024 * 1024;
    auto result =
        sh("head -c 4194304 /dev/zero | tr '\\000' a & head -c 4194304 /dev/zero | tr '\\000' b >&2 & wait");
    ASSERT_TRUE(result.succeeded()) << result.diagnostic();
    EXPECT_EQ(result.stdoutText, std::string(size, 'a'));
    EXPECT_EQ(result.stderrText, std::string(size, 'b'));
}

TEST(ShellCommandRunner, OutputWrittenJustBeforeExitArrives) {
    auto result = sh("printf 'last words'; printf 'to stderr' >&2; exit 0");
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(result.stdoutText, "last words");
    EXPECT_EQ(result.stderrText, "to stderr");
    EXPECT_EQ(result.exitCode, 0);
}

TEST(ShellCommandRunner, InvalidUtf8GivesEmptyTextForThatStreamOnly) {
    auto result = sh("printf '\\377\\376'; printf 'fine' >&2");
    EXPECT_EQ(result.stdoutText, "");
    EXPECT_EQ(result.stderrText, "fine");
}

TEST(ShellCommandRunner, ExitStatusAndDiagnosticOfSilentFailure) {
    auto result = sh("exit 3");
    EXPECT_FALSE(result.succeeded());
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.diagnostic(), "Command exited with status 3.");
}

TEST(ShellCommandRunner, MissingProgramIsLaunchFailure) {
    auto result = ShellCommandRunner().run("/nonexistent/tarnwick-no-such-program", {}, 5);
    EXPECT_EQ(result.launchError, "No such file or directory");
    EXPECT_EQ(result.stdoutText, "");
    EXPECT_EQ(result.stderrText, "");
    EXPECT_EQ(result.exitCode, -1);
    EXPECT_FALSE(result.timedOut);
    EXPECT_FALSE(result.succeeded());
    EXPECT_EQ(result.diagnostic(), "No such file or directory");
}

TEST(ShellCommandRunner, NonExecutableProgramIsLaunchFailure) {
    ScratchDirectory dir;
    testing::writeFile(dir / "script", "#!/bin/sh\necho hi\n", 0644);
    auto result = ShellCommandRunner().run(dir / "script", {}, 5);
    EXPECT_EQ(result.launchError, "Permission denied");
}

TEST(ShellCommandRunner, ArgumentsReachTheChildUnchangedWithoutAShell) {
    auto result = ShellCommandRunner().run("/bin/echo", {"$HOME", "a b", "*", "; rm -rf /"}, 5);
    EXPECT_EQ(result.stdoutText, "$HOME a b * ; rm -rf /\n");
}

TEST(ShellCommandRunner, ChildGetsExactlyTheRunnerEnvironment) {
    auto result =
        ShellCommandRunner(ShellCommandRunner::Environment{{"ONLY", "this"}}).run("/usr/bin/env", {}, 5);
    EXPECT_EQ(result.stdoutText, "ONLY=this\n");
}

TEST(ShellCommandRunner, DefaultEnvironmentReplacesPathAndKeepsTheRest) {
    setenv("TARNWICK_TEST_MARKER", "kept", 1);
    auto environment = ShellCommandRunner::defaultEnvironment();
    unsetenv("TARNWICK_TEST_MARKER");
    std::string home = homeDirectory();
    EXPECT_EQ(environment["PATH"], "/usr/local/bin:/opt/homebrew/bin:" + home + "/.local/bin:" + home +
                                       "/.npm-global/bin:/usr/bin:/bin:/usr/sbin:/sbin");
    EXPECT_EQ(environment["TARNWICK_TEST_MARKER"], "kept");
}

TEST(ShellCommandRunner, StandardInputIsTheNullDevice) {
    auto result = ShellCommandRunner().run("/bin/cat", {}, 5);
    EXPECT_TRUE(result.succeeded());
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.stdoutText, "");
}

TEST(ShellCommandRunner, ChildLeadsItsOwnGroupWithCleanSignalState) {
    if (access("/proc/self/status", R_OK) != 0) GTEST_SKIP() << "no /proc";
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    auto oldHandler = signal(SIGUSR2, SIG_IGN);

    auto result = sh("cat /proc/self/stat; grep -E '^Sig(Blk|Ign)' /proc/self/status");

    signal(SIGUSR2, oldHandler);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);

    std::istringstream lines(result.stdoutText);
    std::string stat;
    std::getline(lines, stat);
    auto close = stat.rfind(')');
    std::istringstream fields(stat.substr(close + 2));
    std::string state, parent, group;
    fields >> state >> parent >> group;
    EXPECT_NE(group, std::to_string(getpgrp()));
    auto mask = [&](const std::string& key) {
        auto at = result.stdoutText.find(key + ":\t");
        return at == std::string::npos
                   ? ~0ULL
                   : std::stoull(result.stdoutText.substr(at + key.size() + 2), nullptr, 16);
    };
    EXPECT_EQ(mask("SigBlk"), 0ULL) << result.stdoutText;
    EXPECT_EQ(mask("SigIgn") & (1ULL << (SIGUSR2 - 1)), 0ULL) << result.stdoutText;
}

// A child that never ends by itself: a run that returns has ended it. The first line is its pid.
constexpr const char* kEndlessChild = "echo $$; exec sleep 100000";

TEST(ShellCommandRunner, ZeroTimeoutBehavesAsFiftyMilliseconds) {
    auto start = std::chrono::steady_clock::now();
    auto result = sh(kEndlessChild, 0);
    // Only a lower bound: a loaded machine makes a run longer, never shorter.
    EXPECT_GE(secondsSince(start), 0.05);
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(result.diagnostic(), "Command timed out.");
    pid_t child = std::stoi(result.stdoutText);
    EXPECT_TRUE(waitFor([&] { return processIsGone(child); })) << "child " << child;
}

TEST(ShellCommandRunner, TimeoutStopsTheChildAndItsGroup) {
    auto result = sh("sleep 100000 & echo $!; exec sleep 100000", 0.3);
    EXPECT_TRUE(result.timedOut);
    EXPECT_FALSE(result.succeeded());
    EXPECT_EQ(result.diagnostic(), "Command timed out.");
    pid_t grandchild = std::stoi(result.stdoutText);
    EXPECT_TRUE(waitFor([&] { return processIsGone(grandchild); })) << "grandchild " << grandchild;
}

TEST(ShellCommandRunner, HugeTimeoutsLetTheChildRunToItsEnd) {
    const std::pair<const char*, double> cases[] = {
        {"1e12 seconds", 1e12},
        {"infinity", INFINITY},
        {"the largest double", DBL_MAX},
        {"five seconds", 5},
    };
    for (const auto& [name, timeout] : cases) {
        auto result = sh("exit 0", timeout);
        EXPECT_TRUE(result.succeeded()) << name << ": " << result.diagnostic();
        EXPECT_FALSE(result.timedOut) << name;
    }
}

TEST(ShellCommandRunner, NanAndNegativeTimeoutsBehaveAsTheShortest) {
    const std::pair<const char*, double> cases[] = {
        {"NaN", NAN},
        {"minus infinity", -INFINITY},
        {"minus one second", -1},
    };
    for (const auto& [name, timeout] : cases) {
        auto result = sh("sleep 5", timeout);
        EXPECT_TRUE(result.timedOut) << name;
        EXPECT_EQ(result.diagnostic(), "Command timed out.") << name;
    }
}

struct OutputLimitCase {
    const char* name;
    const char* script;      // $1 names a file for the pid of a descendant in the child's group
    const char* diagnostic;  // nullptr: the run succeeds
    size_t stdoutSize;
    size_t stderrSize;
};

TEST(ShellCommandRunner, OutputPastTheLimitStopsTheChildAndFails) {
    constexpr size_t kLimit = 1024 * 1024;
    const OutputLimitCase cases[] = {
        {"endless standard output", "sleep 30 & echo $! > \"$1\"; exec yes",
         "Command output too large: standard output passed 1 MiB.", 0, 0},
        {"endless standard error", "sleep 30 & echo $! > \"$1\"; exec yes >&2",
         "Command output too large: standard error passed 1 MiB.", 0, 0},
        {"one byte past the limit, then exit", "head -c 1048577 /dev/zero",
         "Command output too large: standard output passed 1 MiB.", 0, 0},
        {"the limit on each stream", "head -c 1048576 /dev/zero; head -c 1048576 /dev/zero >&2", nullptr,
         kLimit, kLimit},
    };
    for (const auto& c : cases) {
        ScratchDirectory dir;
        std::string pidFile = dir / "descendant";
        auto result = ShellCommandRunner(ShellCommandRunner::defaultEnvironment(), kLimit)
                          .run("/bin/sh", {"-c", c.script, "sh", pidFile}, 60);
        EXPECT_EQ(result.stdoutText.size(), c.stdoutSize) << c.name;
        EXPECT_EQ(result.stderrText.size(), c.stderrSize) << c.name;
        EXPECT_FALSE(result.timedOut) << c.name;
        if (c.diagnostic == nullptr) {
            EXPECT_TRUE(result.succeeded()) << c.name << ": " << result.diagnostic();
            continue;
        }
        EXPECT_FALSE(result.succeeded()) << c.name;
        EXPECT_EQ(result.diagnostic(), c.diagnostic) << c.name;
        std::ifstream file(pidFile);
        pid_t descendant = 0;
        if (file >> descendant) {
            EXPECT_TRUE(waitFor([&] { return processIsGone(descendant); }, 5))
                << c.name << ": " << descendant;
        }
    }
}

TEST(ShellCommandRunner, ChildIgnoringTermIsKilled) {
    auto result = sh("trap '' TERM; sleep 30 & wait; sleep 30", 0.2);
    EXPECT_TRUE(result.timedOut);
}

TEST(ShellCommandRunner, BackgroundDescendantReceivesTermWhenRunEnds) {
    ScratchDirectory dir;
    std::string marker = dir / "terminated";
    // The child exits only once the descendant's trap is in place.
    auto result =
        sh("(trap 'echo term > \"$1\"; exit 0' TERM; : > \"$1.ready\"; while :; do sleep 0.05; done) "
           ">/dev/null 2>&1 & while [ ! -e \"$1.ready\" ]; do sleep 0.01; done; exit 0",
           10, {marker});
    EXPECT_TRUE(result.succeeded());
    EXPECT_FALSE(result.timedOut);
    EXPECT_TRUE(waitFor([&] { return access(marker.c_str(), F_OK) == 0; }, 10));
}

TEST(ShellCommandRunner, TwoThreadsOnOneRunnerKeepTheirOutputApart) {
    ShellCommandRunner runner;
    CommandResult first, second;
    auto lines = [&](char letter) {
        return runner.run(
            "/bin/sh",
            {"-c", std::string("i=0; while [ $i -lt 3000 ]; do echo ") + letter + "; i=$((i+1)); done"}, 20);
    };
    std::thread a([&] { first = lines('x'); });
    std::thread b([&] { second = lines('y'); });
    a.join();
    b.join();
    std::string xs, ys;
    for (int i = 0; i < 3000; ++i) xs += "x\n", ys += "y\n";
    EXPECT_EQ(first.stdoutText, xs);
    EXPECT_EQ(second.stdoutText, ys);
}

TEST(ShellCommandRunner, ThousandRunsLeakNoDescriptorAndNoZombie) {
    if (access("/proc/self/fd", R_OK) != 0) GTEST_SKIP() << "no /proc";
    ShellCommandRunner runner;
    size_t descriptorsBefore = openDescriptorCount();
    size_t zombiesBefore = zombieChildCount();
    std::vector<std::thread> threads;
    std::atomic<int> failures = 0;
    for (int t = 0; t < 25; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 40; ++i) {
                auto result = (i % 10 == 0) ? runner.run("/nonexistent/program", {}, 1)
                                            : runner.run("/bin/sh",
                                                         {"-c", "echo out; echo err >&2; exit $1", "sh",
                                                          std::to_string((t + i) % 3)},
                                                         5);
                if (i % 10 != 0 && result.stdoutText != "out\n") ++failures;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(openDescriptorCount(), descriptorsBefore);
    EXPECT_EQ(zombieChildCount(), zombiesBefore);
}

}  // namespace
}  // namespace tarnwick
