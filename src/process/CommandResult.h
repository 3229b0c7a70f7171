#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarnwick {

/// The outcome of one external program run. Launch failures and time-outs are values here.
struct CommandResult {
    /// Everything written to standard output; "" when it was not valid UTF-8, the child never
    /// started, or the run stopped because the output passed the runner's limit.
    std::string stdoutText;
    /// The same for standard error.
    std::string stderrText;
    /// Exit status (or terminating signal); -1 when not launched or still running at collection.
    int32_t exitCode = -1;
    bool timedOut = false;
    /// The system's description of a launch failure, or why a started child was stopped before it
    /// finished ("Command output too large: ..."); absent otherwise.
    std::optional<std::string> launchError;

    /// No launch error, no time-out and exit status 0.
    [[nodiscard]] bool succeeded() const;
    /// The one line callers put into user-facing messages.
    [[nodiscard]] std::string diagnostic() const;

    bool operator==(const CommandResult&) const = default;
};

}  // namespace tarnwick
