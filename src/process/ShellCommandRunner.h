#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "process/CommandExecuting.h"

namespace tarnwick {

/// Starts programs with posix_spawn (never a shell) in a process group of their own, with standard
/// input from the null device, both output pipes drained while the child runs, and a time-out that
/// reaches the whole group. Each output stream is held up to a limit: a child that writes more to
/// either is stopped as a time-out stops it, and the run fails with "Command output too large"
/// and both texts empty. Safe to use from several threads at once.
class ShellCommandRunner : public CommandExecuting {
public:
    using Environment = std::map<std::string, std::string>;

    static constexpr double kDefaultTimeout = 15.0;
    /// Bytes kept of each of standard output and standard error.
    static constexpr size_t kDefaultOutputLimit = 64 * 1024 * 1024;

    explicit ShellCommandRunner(Environment environment = defaultEnvironment(),
                                size_t outputLimit = kDefaultOutputLimit);

    /// The current environment with PATH replaced by the fixed search path.
    [[nodiscard]] static Environment defaultEnvironment();
    /// The fixed search path given to every child, built around `home`.
    [[nodiscard]] static std::string searchPath(const std::string& home);

    /// A time-out of 0.05 s or less (or NaN) counts as 0.05 s; a huge or infinite one lets the
    /// child run until it ends.
    CommandResult run(const std::string& executable, const std::vector<std::string>& arguments,
                      double timeout) const override;
    CommandResult run(const std::string& executable, const std::vector<std::string>& arguments) const {
        return run(executable, arguments, kDefaultTimeout);
    }

private:
    Environment environment_;
    size_t outputLimit_;
};

}  // namespace tarnwick
