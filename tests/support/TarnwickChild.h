#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "process/CommandResult.h"

namespace tarnwick::testing {

/// How a child tarnwick is connected.
enum class ChildTerminal {
    /// Standard input from the null device, standard output and error on pipes, in a session of its
    /// own: there is no controlling terminal, so no code can be typed.
    none,
    /// A pseudo-terminal is its controlling terminal and every standard stream; all of its output
    /// lands in `stdoutText`.
    pseudoTerminal,
    /// A pseudo-terminal is its controlling terminal, standard input and standard error, and
    /// standard output goes to a pipe, as with `tarnwick ... > log`: what the terminal shows lands
    /// in `stderrText`, standard output in `stdoutText`.
    outputRedirected,
};

/// The running child, as `whileRunning` sees it.
class ChildControl {
public:
    /// Everything read so far from standard output (from the terminal, on a pseudo-terminal).
    [[nodiscard]] const std::string& output() const { return output_; }
    [[nodiscard]] const std::string& errorOutput() const { return errorOutput_; }
    /// Types `text` at the pseudo-terminal (a "\x03" there is the terminal's interrupt key).
    void type(const std::string& text);
    /// Sends `signal` to the child.
    void signal(int signal);
    /// Closes the reading end of standard output, as `| head -c 1` does once it has its byte.
    void closeOutput();

private:
    friend class ChildRun;
    pid_t pid_ = -1;
    int outputFd_ = -1;
    int terminalFd_ = -1;
    std::string output_;
    std::string errorOutput_;
};

struct TarnwickChild {
    /// Must hold "--root DIR" (or "--root=DIR") with DIR inside the scratch home.
    std::vector<std::string> arguments;
    /// The child's HOME; must be inside the scratch home.
    std::string home;
    ChildTerminal terminal = ChildTerminal::none;
    /// Set on top of the environment, after DOCKER_HOST and DOCKER_CONTEXT were removed (the
    /// socket of a fake engine, for instance).
    std::map<std::string, std::string> environment;
    /// Called after each read and at least every 50 ms while the child runs.
    std::function<void(ChildControl&)> whileRunning;
};

/// The one way a test starts the tarnwick executable at `executable`: with HOME set to the
/// scratch home given, DOCKER_HOST and DOCKER_CONTEXT unset, default signal handling, and a system
/// root inside the scratch home, so that no catalogue location (/usr/local/bin/claude ...) can
/// name this machine's own files. Without such a root (or with a home outside the scratch home) it
/// starts nothing: the test fails and the result carries a launch error.
///
/// `exitCode` is the exit status, or 128 + the signal number when a signal ended the child. The
/// output is the bytes as read. A child still running after two minutes is killed (`timedOut`).
/// A JSON document on standard output is checked against its schema (see checkAgainstSchema).
[[nodiscard]] CommandResult runTarnwick(const std::string& executable, const TarnwickChild& child);

}  // namespace tarnwick::testing
