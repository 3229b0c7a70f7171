#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "process/CommandExecuting.h"

namespace tarnwick::testing {

/// A runner double: answers each command line from a table and records every run.
class ScriptedRunner : public CommandExecuting {
public:
    struct Run {
        std::string executable;
        std::vector<std::string> arguments;
        double timeout;
    };

    /// The answer for runs whose arguments contain `marker` as one element (the first registered
    /// marker found wins);
    /// runs matching nothing exit 127 with "unexpected command" on standard error.
    void answer(const std::string& marker, CommandResult result) {
        answers_.push_back({marker, std::move(result)});
    }

    CommandResult run(const std::string& executable, const std::vector<std::string>& arguments,
                      double timeout) const override {
        std::lock_guard guard(mutex_);
        runs_.push_back({executable, arguments, timeout});
        for (const auto& [marker, result] : answers_) {
            for (const auto& argument : arguments) {
                if (argument == marker) return result;
            }
        }
        return CommandResult{"", "unexpected command", 127, false, std::nullopt};
    }

    [[nodiscard]] std::vector<Run> runs() const {
        std::lock_guard guard(mutex_);
        return runs_;
    }

    static CommandResult ok(std::string out) { return {std::move(out), "", 0, false, std::nullopt}; }
    static CommandResult failed(std::string err, int status = 1) {
        return {"", std::move(err), status, false, std::nullopt};
    }

private:
    std::vector<std::pair<std::string, CommandResult>> answers_;
    mutable std::vector<Run> runs_;
    mutable std::mutex mutex_;
};

}  // namespace tarnwick::testing
