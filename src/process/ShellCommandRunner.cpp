#include "process/ShellCommandRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/syscall.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <limits>

#include "platform/Environment.h"
#include "platform/HomeDirectory.h"
#include "platform/SystemError.h"
#include "platform/SystemRoot.h"
#include "platform/Text.h"
#include "process/ChildReaper.h"

namespace tarnwick {

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kMinimumTimeout = 0.05;
constexpr double kGroupKillPause = 0.15;
constexpr double kGroupKillWait = 1.0;
constexpr double kChildTermWait = 0.5;
constexpr double kChildKillWait = 0.5;
constexpr double kSettlePause = 0.05;
// Longer time-outs (up to infinity) mean "until the child ends"; a century stays far inside the
// clock's range, where converting 1e12 s or infinity would overflow.
constexpr double kLongestTimeout = 100.0 * 365 * 24 * 3600;

Clock::time_point after(double seconds) {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

Clock::time_point deadlineAfter(double timeout) {
    // NaN fails the comparison and so counts as the shortest time-out, as 0 and negatives do.
    if (!(timeout > kMinimumTimeout)) timeout = kMinimumTimeout;
    return after(std::min(timeout, kLongestTimeout));
}

void closeDescriptor(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

bool makePipe(int& readEnd, int& writeEnd) {
    int fds[2];
#ifdef __linux__
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
#else
    if (pipe(fds) != 0) return false;
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
#endif
    readEnd = fds[0];
    writeEnd = fds[1];
    // Only our end is non-blocking; the child's end stays as a child expects it.
    fcntl(readEnd, F_SETFL, fcntl(readEnd, F_GETFL) | O_NONBLOCK);
    return true;
}

/// One output stream of the child: the read end and everything read so far, up to `limit` bytes.
struct OutputStream {
    explicit OutputStream(size_t limit) : limit(limit) {}

    int fd = -1;
    size_t limit;
    std::string bytes;
    /// More than `limit` bytes arrived; `bytes` is dropped and later output is read and discarded.
    bool overflowed = false;

    /// Reads what is buffered now; closes the descriptor at end of file. Past the limit it reads
    /// one buffer per call, so a child that never stops writing cannot hold the caller here.
    void readAvailable() {
        char buffer[65536];
        while (fd >= 0) {
            ssize_t count = read(fd, buffer, sizeof buffer);
            if (count > 0) {
                keep(buffer, static_cast<size_t>(count));
                if (overflowed) return;
            } else if (count == 0) {
                closeDescriptor(fd);
            } else if (errno != EINTR) {
                return;  // EAGAIN: nothing more buffered
            }
        }
    }

private:
    void keep(const char* data, size_t count) {
        if (overflowed) return;
        if (count > limit - bytes.size()) {
            overflowed = true;
            std::string().swap(bytes);
            return;
        }
        // Grows by doubling, but never past the limit.
        if (bytes.size() + count > bytes.capacity()) {
            bytes.reserve(std::min(limit, std::max(bytes.size() + count, 2 * bytes.capacity())));
        }
        bytes.append(data, count);
    }
};

/// Observes the child's exit without reaping it, so its process group id stays reserved.
class ChildWatch {
public:
    explicit ChildWatch(pid_t pid) : pid_(pid) {
#if defined(__linux__) && defined(SYS_pidfd_open)
        pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#endif
    }
    ~ChildWatch() { closeDescriptor(pidfd_); }
    ChildWatch(const ChildWatch&) = delete;
    ChildWatch& operator=(const ChildWatch&) = delete;

    [[nodiscard]] int pollDescriptor() const { return pidfd_; }
    [[nodiscard]] bool exited() const { return exited_; }

    bool check() {
        if (exited_) return true;
        siginfo_t info{};
        info.si_pid = 0;
        if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid_) {
            exited_ = true;
        }
        return exited_;
    }

private:
    pid_t pid_;
    int pidfd_ = -1;
    bool exited_ = false;
};

int waitForInput(pollfd* fds, nfds_t count, Clock::duration timeout) {
#ifdef __linux__
    auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(timeout).count();
    timespec wait{static_cast<time_t>(nanoseconds / 1000000000), static_cast<long>(nanoseconds % 1000000000)};
    return ppoll(fds, count, &wait, nullptr);
#else
    auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(timeout).count();
    using Count = decltype(milliseconds);
    return poll(fds, count, static_cast<int>(std::min<Count>(milliseconds, std::numeric_limits<int>::max())));
#endif
}

/// When pump stops reading before its deadline.
enum class Until {
    deadline,
    exit,
    /// The child exits or one of its streams passes its limit.
    exitOrOverflow,
};

/// Reads both streams until `deadline`, or earlier as `until` says.
void pump(OutputStream& out, OutputStream& err, ChildWatch& child, Clock::time_point deadline, Until until) {
    bool untilExit = until != Until::deadline;
    while (true) {
        if (untilExit && child.check()) return;
        if (until == Until::exitOrOverflow && (out.overflowed || err.overflowed)) return;
        auto now = Clock::now();
        if (now >= deadline) return;
        auto remaining = deadline - now;
        pollfd fds[3];
        nfds_t count = 0;
        for (int fd : {out.fd, err.fd}) {
            if (fd >= 0) fds[count++] = {fd, POLLIN, 0};
        }
        bool watchesExit = untilExit && child.pollDescriptor() >= 0;
        if (watchesExit) fds[count++] = {child.pollDescriptor(), POLLIN, 0};
        // Without an exit descriptor the exit is noticed by checking every few milliseconds.
        if (untilExit && !watchesExit && remaining > std::chrono::milliseconds(5)) {
            remaining = std::chrono::milliseconds(5);
        }
        if (waitForInput(fds, count, remaining) < 0 && errno != EINTR) return;
        out.readAvailable();
        err.readAvailable();
    }
}

void signalGroup(pid_t group, int signal) {
    if (group > 1) kill(-group, signal);
}

int32_t statusCode(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return WTERMSIG(status);
    return -1;
}

/// Stops the child the way a time-out does: its whole group when the runner owns it, else the
/// child alone, escalating from SIGTERM to SIGKILL.
void stop(OutputStream& out, OutputStream& err, ChildWatch& child, pid_t pid, bool ownsGroup) {
    if (ownsGroup) {
        kill(pid, SIGSTOP);
        signalGroup(pid, SIGTERM);
        pump(out, err, child, after(kGroupKillPause), Until::deadline);
        signalGroup(pid, SIGKILL);
        pump(out, err, child, after(kGroupKillWait), Until::exit);
    } else {
        kill(pid, SIGTERM);
        pump(out, err, child, after(kChildTermWait), Until::exit);
        if (!child.check()) {
            kill(pid, SIGKILL);
            pump(out, err, child, after(kChildKillWait), Until::exit);
        }
    }
}

std::string outputTooLarge(const OutputStream& out, size_t limit) {
    constexpr size_t kMebibyte = 1024 * 1024;
    std::string size = limit % kMebibyte == 0 && limit > 0 ? std::to_string(limit / kMebibyte) + " MiB"
                                                           : std::to_string(limit) + " bytes";
    return std::string("Command output too large: ") +
           (out.overflowed ? "standard output" : "standard error") + " passed " + size + ".";
}

std::string decoded(std::string bytes) { return isValidUtf8(bytes) ? std::move(bytes) : std::string(); }

class SpawnSettings {
public:
    SpawnSettings(int stdoutWrite, int stderrWrite) {
        posix_spawn_file_actions_init(&actions_);
        posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions_, stdoutWrite, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions_, stderrWrite, STDERR_FILENO);

        posix_spawnattr_init(&attributes_);
        short flags = POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef __APPLE__
        flags |= POSIX_SPAWN_CLOEXEC_DEFAULT;
#endif
        posix_spawnattr_setflags(&attributes_, flags);
        posix_spawnattr_setpgroup(&attributes_, 0);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes_, &none);
        sigset_t all;
        sigfillset(&all);
        sigdelset(&all, SIGKILL);
        sigdelset(&all, SIGSTOP);
        posix_spawnattr_setsigdefault(&attributes_, &all);
    }
    ~SpawnSettings() {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attributes_);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attributes() const { return &attributes_; }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

CommandResult launchFailure(int error) {
    return CommandResult{"", "", -1, false, systemErrorDescription(error)};
}

}  // namespace

ShellCommandRunner::ShellCommandRunner(Environment environment, size_t outputLimit)
    : environment_(std::move(environment)), outputLimit_(outputLimit) {}

std::string ShellCommandRunner::searchPath(const std::string& home) {
    auto system = [](const char* folder) { return underSystemRoot(folder); };
    return system("/usr/local/bin") + ":" + system("/opt/homebrew/bin") + ":" + home + "/.local/bin:" + home +
           "/.npm-global/bin:" + system("/usr/bin") + ":" + system("/bin") + ":" + system("/usr/sbin") + ":" +
           system("/sbin");
}

ShellCommandRunner::Environment ShellCommandRunner::defaultEnvironment() {
    Environment result = processEnvironment();
    result["PATH"] = searchPath(homeDirectory());
    return result;
}

CommandResult ShellCommandRunner::run(const std::string& executable,
                                      const std::vector<std::string>& arguments, double timeout) const {
    // Children abandoned when no reaper thread could start are collected by later runs.
    (void)reapWaitingChildren();
    OutputStream out(outputLimit_), err(outputLimit_);
    int outWrite = -1, errWrite = -1;
    if (!makePipe(out.fd, outWrite)) return launchFailure(errno);
    if (!makePipe(err.fd, errWrite)) {
        int error = errno;
        closeDescriptor(out.fd);
        closeDescriptor(outWrite);
        return launchFailure(error);
    }

    std::vector<std::string> argumentStorage;
    argumentStorage.reserve(arguments.size() + 1);
    argumentStorage.push_back(executable);
    argumentStorage.insert(argumentStorage.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : argumentStorage) argv.push_back(argument.data());
    argv.push_back(nullptr);

    std::vector<std::string> environmentStorage;
    for (const auto& [key, value] : environment_) environmentStorage.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (auto& entry : environmentStorage) envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    int spawnError;
    {
        SpawnSettings settings(outWrite, errWrite);
        spawnError = posix_spawn(&pid, executable.c_str(), settings.actions(), settings.attributes(),
                                 argv.data(), envp.data());
    }
    closeDescriptor(outWrite);
    closeDescriptor(errWrite);
    if (spawnError != 0) {
        closeDescriptor(out.fd);
        closeDescriptor(err.fd);
        return launchFailure(spawnError);
    }

    ChildWatch child(pid);
    bool ownsGroup = pid > 1 && getpgid(pid) == pid && pid != getpgrp();
    CommandResult result;

    pump(out, err, child, deadlineAfter(timeout), Until::exitOrOverflow);
    if (!child.check()) {
        result.timedOut = !out.overflowed && !err.overflowed;
        stop(out, err, child, pid, ownsGroup);
    }
    // The child is not reaped yet, so its group id cannot have been reused by now.
    if (ownsGroup) signalGroup(pid, SIGTERM);
    pump(out, err, child, after(kSettlePause), Until::deadline);
    out.readAvailable();
    err.readAvailable();
    closeDescriptor(out.fd);
    closeDescriptor(err.fd);

    if (child.check()) {
        auto status = waitForChild(pid);
        result.exitCode = status ? statusCode(*status) : -1;
    } else {
        result.exitCode = -1;
        reapInBackground(pid);
    }
    if (out.overflowed || err.overflowed) {
        // Both texts stay empty: a cut-off stream must not pass for the whole output.
        result.launchError = outputTooLarge(out, outputLimit_);
        return result;
    }
    result.stdoutText = decoded(std::move(out.bytes));
    result.stderrText = decoded(std::move(err.bytes));
    return result;
}

}  // namespace tarnwick
