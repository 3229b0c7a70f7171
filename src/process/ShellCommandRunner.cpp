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

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/Environment.h"
#include "platform/HomeDirectory.h"
#include "platform/SystemRoot.h"
#include "platform/SystemError.h"
#include "platform/Text.h"


namespace tarnwick {

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kMinimumTimeout = 0.05;
constexpr double kGroupKillPause = 0.15;
constexpr double kGroupKillWait = 1.0;
constexpr double kChildTermWait = 0.5;
constexpr double kChildKillWait = 0.5;
constexpr double kSettlePause = 0.05;

Clock::time_point after(double seconds) {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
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

/// One output stream of the child: the read end and everything read so far.
struct OutputStream {
    int fd = -1;
    std::string bytes;

    /// Reads what is buffered now; closes the descriptor at end of file.
    void readAvailable() {
        char buffer[65536];
        while (fd >= 0) {
            ssize_t count = read(fd, buffer, sizeof buffer);
            if (count > 0) {
                bytes.append(buffer, static_cast<size_t>(count));
            } else if (count == 0) {
                closeDescriptor(fd);
            } else if (errno != EINTR) {
                return;  // EAGAIN: nothing more buffered
            }
        }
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
    return poll(fds, count, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(timeout).count()));
#endif
}

/// Reads both streams until `deadline`, or until the child exits when `untilExit` is set.
void pump(OutputStream& out, OutputStream& err, ChildWatch& child, Clock::time_point deadline, bool untilExit) {
    while (true) {
        if (untilExit && child.check()) return;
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

int32_t reap(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return statusCode(status);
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

ShellCommandRunner::ShellCommandRunner(Environment environment) : environment_(std::move(environment)) {}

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

CommandResult ShellCommandRunner::run(const std::string& executable, const std::vector<std::string>& arguments,
                                      double timeout) const {
    OutputStream out, err;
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
        spawnError = posix_spawn(&pid, executable.c_str(), settings.actions(), settings.attributes(), argv.data(),
                                 envp.data());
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

    pump(out, err, child, after(timeout > kMinimumTimeout ? timeout : kMinimumTimeout), true);
    if (!child.check()) {
        result.timedOut = true;
        if (ownsGroup) {
            kill(pid, SIGSTOP);
            signalGroup(pid, SIGTERM);
            pump(out, err, child, after(kGroupKillPause), false);
            signalGroup(pid, SIGKILL);
            pump(out, err, child, after(kGroupKillWait), true);
        } else {
            kill(pid, SIGTERM);
            pump(out, err, child, after(kChildTermWait), true);
            if (!child.check()) {
                kill(pid, SIGKILL);
                pump(out, err, child, after(kChildKillWait), true);
            }
        }
    }
    // The child is not reaped yet, so its group id cannot have been reused by now.
    if (ownsGroup) signalGroup(pid, SIGTERM);
    pump(out, err, child, after(kSettlePause), false);
    out.readAvailable();
    err.readAvailable();
    closeDescriptor(out.fd);
    closeDescriptor(err.fd);

    if (child.check()) {
        result.exitCode = reap(pid);
    } else {
        result.exitCode = -1;
        std::thread([pid] { reap(pid); }).detach();
    }
    result.stdoutText = decoded(std::move(out.bytes));
    result.stderrText = decoded(std::move(err.bytes));
    return result;
}

}  // namespace tarnwick
