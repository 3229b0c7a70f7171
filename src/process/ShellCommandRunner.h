#pragma once

#include <map>
#include <string>
#include <vector>

#include "process/CommandExecuting.h"

namespace tarnwick {

/// Starts programs with posix_spawn (never a shell) in a process group of their own, with standard
/// input from the null device, both output pipes drained while the child runs, and a time-out that
/// reaches the whole group. Safe to use from several threads at once.
class ShellCommandRunner : public CommandExecuting {
public:
    using Environment = std::map<std::string, std::string>;

    static constexpr double kDefaultTimeout = 15.0;

    explicit ShellCommandRunner(Environment environment = defaultEnvironment());

    /// The current environment with PATH replaced by the fixed search path.
    [[nodiscard]] static Environment defaultEnvironment();
    /// The fixed search path given to every child, built around `home`.
    [[nodiscard]] static std::string searchPath(const std::string& home);

    CommandResult run(const std::string& executable, const std::vector<std::string>& arguments,
                      double timeout) const override;
    CommandResult run(const std::string& executable, const std::vector<std::string>& arguments) const {
        return run(executable, arguments, kDefaultTimeout);
    }

    [[nodiscard]] const Environment& environment() const { return environment_; }

private:
    Environment environment_;
};

}  // namespace tarnwick
