#include "process/ChildReaper.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

extern char** environ;

namespace tarnwick {
namespace {

pid_t spawnShell(const char* script) {
    char shell[] = "/bin/sh";
    char flag[] = "-c";
    std::string text = script;
    char* argv[] = {shell, flag, text.data(), nullptr};
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, shell, nullptr, nullptr, argv, environ), 0);
    return pid;
}

/// Waits, without reaping, until the child has ended.
void awaitEnd(pid_t pid) {
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);
}

/// Gone from the process table: reaped by someone, not merely ended.
bool isReaped(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

bool eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 1000 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return condition();
}

void noThreads(const std::function<void()>&) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

TEST(ChildReaper, ReapsOnADetachedThread) {
    pid_t pid = spawnShell("sleep 0.1");
    reapInBackground(pid);
    EXPECT_TRUE(eventually([&] { return isReaped(pid); }));
}

TEST(ChildReaper, WithoutAThreadAnEndedChildIsReapedAtOnce) {
    pid_t pid = spawnShell("exit 0");
    awaitEnd(pid);
    EXPECT_NO_THROW(reapInBackground(pid, noThreads));
    EXPECT_TRUE(isReaped(pid));
}

TEST(ChildReaper, WithoutAThreadARunningChildIsReapedByALaterCall) {
    // exec: the signal below ends the child itself, not a shell whose sleeping child would keep
    // the test's output open until it ends by itself.
    pid_t pid = spawnShell("exec sleep 300");
    EXPECT_NO_THROW(reapInBackground(pid, noThreads));
    EXPECT_GE(reapWaitingChildren(), 1U);
    EXPECT_FALSE(isReaped(pid));

    kill(pid, SIGKILL);
    awaitEnd(pid);
    EXPECT_EQ(reapWaitingChildren(), 0U);
    EXPECT_TRUE(isReaped(pid));
}

}  // namespace
}  // namespace tarnwick
