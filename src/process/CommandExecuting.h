#pragma once

#include <string>
#include <vector>

#include "process/CommandResult.h"

namespace tarnwick {

/// Runs one external program synchronously. The executable is a path; no search of PATH happens.
class CommandExecuting {
public:
    virtual ~CommandExecuting() = default;
    /// Blocks until the result is complete. `arguments` reach the child as they are, without a shell.
    virtual CommandResult run(const std::string& executable, const std::vector<std::string>& arguments,
                              double timeout) const = 0;
};

}  // namespace tarnwick
