#include "process/CommandResult.h"

#include "platform/Text.h"

namespace tarnwick {

bool CommandResult::succeeded() const { return !launchError && !timedOut && exitCode == 0; }

std::string CommandResult::diagnostic() const {
    if (launchError) return *launchError;
    if (timedOut) return "Command timed out.";
    if (auto err = trimWhitespace(stderrText); !err.empty()) return std::string(err);
    if (auto out = trimWhitespace(stdoutText); !out.empty()) return std::string(out);
    return "Command exited with status " + std::to_string(exitCode) + ".";
}

}  // namespace tarnwick
