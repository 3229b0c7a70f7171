#include "support/TarnwickChild.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>

#include "process/ShellCommandRunner.h"
#include "support/JsonSchemaCheck.h"
#include "support/ScratchHome.h"

namespace tarnwick::testing {

namespace {

constexpr auto kDeadline = std::chrono::minutes(2);
constexpr int kTickMilliseconds = 50;

// Inside the scratch home, spelled without "..": what the child may take as its home or root.
bool insideScratchHome(const std::string& path) {
    const std::string& scratch = scratchHome();
    if (scratch.empty() || path.compare(0, scratch.size() + 1, scratch + "/") != 0) return false;
    return path.find("/../") == std::string::npos &&
           path.substr(path.size() >= 3 ? path.size() - 3 : 0) != "/..";
}

std::optional<std::string> rootArgument(const std::vector<std::string>& arguments) {
    std::optional<std::string> root;
    for (size_t at = 0; at < arguments.size(); ++at) {
        if (arguments[at] == "--root") {
            root = at + 1 < arguments.size() ? arguments[at + 1] : std::string();
            ++at;
        } else if (arguments[at].rfind("--root=", 0) == 0) {
            root = arguments[at].substr(7);
        }
    }
    return root;
}

std::optional<std::string> refusal(const TarnwickChild& child) {
    auto root = rootArgument(child.arguments);
    if (!root) return "no --root: the catalogue's absolute locations would be this machine's own";
    if (*root == "/" || !insideScratchHome(*root))
        return "--root " + *root + " is not inside the scratch home";
    if (!insideScratchHome(child.home)) return "HOME " + child.home + " is not inside the scratch home";
    for (const auto& [name, value] : child.environment) {
        if ((name == "HOME" || name == "DOCKER_HOST") &&
            value.find(scratchHome() + "/") == std::string::npos) {
            return name + "=" + value + " does not point into the scratch home";
        }
    }
    return std::nullopt;
}

CommandResult notStarted(const std::string& why) {
    ADD_FAILURE() << "tarnwick not started: " << why;
    CommandResult result;
    result.launchError = why;
    return result;
}

// Everything the child needs, built before fork: the child only calls async-signal-safe functions.
struct ExecImage {
    std::vector<std::string> storage;
    std::vector<char*> argv;
    std::vector<char*> envp;

    ExecImage(const std::string& executable, const TarnwickChild& child) {
        auto environment = ShellCommandRunner::defaultEnvironment();
        environment["HOME"] = child.home;
        for (const char* name : kLocationVariables) environment.erase(name);
        for (const auto& [name, value] : child.environment) environment[name] = value;
        storage.push_back(executable);
        storage.insert(storage.end(), child.arguments.begin(), child.arguments.end());
        size_t argumentCount = storage.size();
        for (const auto& [name, value] : environment) storage.push_back(name + "=" + value);
        for (size_t at = 0; at < storage.size(); ++at) {
            (at < argumentCount ? argv : envp).push_back(storage[at].data());
        }
        argv.push_back(nullptr);
        envp.push_back(nullptr);
    }
};

[[noreturn]] void execChild(const ExecImage& image) {
    for (int signal = 1; signal < NSIG; ++signal) ::signal(signal, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(image.argv[0], image.argv.data(), image.envp.data());
    _exit(127);
}

void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Reads what is there; false once the stream has ended (end of file, or EIO on a closed terminal).
bool readAvailable(int fd, std::string& into) {
    char buffer[8192];
    while (true) {
        ssize_t count = read(fd, buffer, sizeof buffer);
        if (count > 0) {
            into.append(buffer, static_cast<size_t>(count));
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        return count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

}  // namespace

void ChildControl::type(const std::string& text) {
    EXPECT_GE(terminalFd_, 0) << "typing needs a pseudo-terminal";
    if (terminalFd_ >= 0) (void)!write(terminalFd_, text.data(), text.size());
}

void ChildControl::signal(int signal) {
    if (pid_ > 0) kill(pid_, signal);
}

void ChildControl::closeOutput() {
    EXPECT_LT(terminalFd_, 0) << "a pseudo-terminal's output is not closed early";
    if (outputFd_ >= 0 && outputFd_ != terminalFd_) close(outputFd_);
    outputFd_ = -1;
}

class ChildRun {
public:
    static CommandResult run(const std::string& executable, const TarnwickChild& child) {
        if (auto why = refusal(child)) return notStarted("refused, " + *why);
        ExecImage image(executable, child);
        ChildControl control;
        int errorFd = -1;
        if (child.terminal != ChildTerminal::none) {
            const bool redirected = child.terminal == ChildTerminal::outputRedirected;
            int out[2] = {-1, -1};
            if (redirected && pipe2(out, O_CLOEXEC) != 0) return notStarted("no pipe");
            int master = -1;
            control.pid_ = forkpty(&master, nullptr, nullptr, nullptr);
            if (control.pid_ == 0) {
                if (redirected) dup2(out[1], STDOUT_FILENO);
                execChild(image);
            }
            control.terminalFd_ = master;
            control.outputFd_ = master;
            if (redirected) {
                close(out[1]);
                control.outputFd_ = out[0];
                errorFd = master;
            }
        } else {
            int out[2], err[2];
            if (pipe2(out, O_CLOEXEC) != 0) return notStarted("no pipe");
            if (pipe2(err, O_CLOEXEC) != 0) return notStarted("no pipe");
            int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
            control.pid_ = fork();
            if (control.pid_ == 0) {
                setsid();
                dup2(devNull, STDIN_FILENO);
                dup2(out[1], STDOUT_FILENO);
                dup2(err[1], STDERR_FILENO);
                execChild(image);
            }
            close(devNull);
            close(out[1]);
            close(err[1]);
            control.outputFd_ = out[0];
            errorFd = err[0];
        }
        if (control.pid_ < 0) return notStarted("fork failed");
        if (control.outputFd_ >= 0) setNonBlocking(control.outputFd_);
        if (errorFd >= 0) setNonBlocking(errorFd);

        CommandResult result;
        auto deadline = std::chrono::steady_clock::now() + kDeadline;
        int status = 0;
        bool exited = false;
        while (!exited) {
            std::vector<pollfd> fds;
            if (control.outputFd_ >= 0) fds.push_back({control.outputFd_, POLLIN, 0});
            if (errorFd >= 0) fds.push_back({errorFd, POLLIN, 0});
            if (fds.empty()) {
                usleep(kTickMilliseconds * 1000);
            } else {
                poll(fds.data(), fds.size(), kTickMilliseconds);
            }
            exited = waitpid(control.pid_, &status, WNOHANG) == control.pid_;
            // After the exit only what is already there is read: a grandchild may hold a pipe open.
            if (control.outputFd_ >= 0 && !readAvailable(control.outputFd_, control.output_) &&
                control.outputFd_ != control.terminalFd_) {
                close(control.outputFd_);
                control.outputFd_ = -1;
            }
            if (errorFd >= 0 && !readAvailable(errorFd, control.errorOutput_) &&
                errorFd != control.terminalFd_) {
                close(errorFd);
                errorFd = -1;
            }
            if (exited) break;
            if (child.whileRunning) child.whileRunning(control);
            if (std::chrono::steady_clock::now() > deadline) {
                kill(control.pid_, SIGKILL);
                waitpid(control.pid_, &status, 0);
                result.timedOut = true;
                break;
            }
        }
        if (control.terminalFd_ >= 0) close(control.terminalFd_);
        if (control.outputFd_ >= 0 && control.outputFd_ != control.terminalFd_) close(control.outputFd_);
        if (errorFd >= 0 && errorFd != control.terminalFd_) close(errorFd);
        result.exitCode = WIFEXITED(status)     ? WEXITSTATUS(status)
                          : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                                : -1;
        result.stdoutText = std::move(control.output_);
        result.stderrText = std::move(control.errorOutput_);
        return result;
    }
};

CommandResult runTarnwick(const std::string& executable, const TarnwickChild& child) {
    CommandResult result = ChildRun::run(executable, child);
    // Every document the suite makes follows its published schema.
    if (isTarnwickDocument(result.stdoutText)) {
        auto check = checkAgainstSchema(result.stdoutText);
        EXPECT_EQ(check.faults, "") << "the document does not follow its schema:\n" << result.stdoutText;
    }
    return result;
}

}  // namespace tarnwick::testing
