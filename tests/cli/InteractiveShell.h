#pragma once

// A shell (bash, zsh) run interactively on a pseudo-terminal, to press TAB in it as a user does.
// It never runs tarnwick: completing only reads the names cache.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace tarnwick::testing {

class InteractiveShell {
public:
    /// Starts `arguments` (the shell first, by absolute path) with exactly `environment`.
    InteractiveShell(const std::vector<std::string>& arguments,
                     const std::map<std::string, std::string>& environment) {
        std::vector<std::string> storage = arguments;
        for (const auto& [name, value] : environment) storage.push_back(name + "=" + value);
        std::vector<char*> argv, envp;
        for (size_t at = 0; at < storage.size(); ++at) {
            (at < arguments.size() ? argv : envp).push_back(storage[at].data());
        }
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        pid_ = forkpty(&terminal_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        if (terminal_ >= 0) fcntl(terminal_, F_SETFL, fcntl(terminal_, F_GETFL) | O_NONBLOCK);
    }
    ~InteractiveShell() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (terminal_ >= 0) close(terminal_);
    }
    InteractiveShell(const InteractiveShell&) = delete;
    InteractiveShell& operator=(const InteractiveShell&) = delete;

    [[nodiscard]] bool started() const { return pid_ > 0 && terminal_ >= 0; }
    void type(const std::string& text) { (void)!write(terminal_, text.data(), text.size()); }
    /// Reads until `part` has appeared after what was read before; false if the shell ended or a
    /// minute went by first (a broken completion, not a slow one).
    bool waitFor(const std::string& part) {
        size_t from = searched_;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (output_.find(part, from) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            pollfd ready{terminal_, POLLIN, 0};
            if (poll(&ready, 1, 100) <= 0) continue;
            char buffer[4096];
            ssize_t count = read(terminal_, buffer, sizeof buffer);
            if (count > 0) {
                output_.append(buffer, static_cast<size_t>(count));
            } else if (count == 0 || errno != EAGAIN) {
                return false;
            }
        }
        searched_ = output_.find(part, from) + part.size();
        return true;
    }
    /// Everything the shell wrote so far.
    [[nodiscard]] const std::string& output() const { return output_; }

private:
    pid_t pid_ = -1;
    int terminal_ = -1;
    std::string output_;
    size_t searched_ = 0;
};

}  // namespace tarnwick::testing
