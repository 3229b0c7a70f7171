#pragma once

#include <string>
#include <system_error>

namespace tarnwick {

/// The system's description of an errno value ("No such file or directory"). Thread safe.
[[nodiscard]] std::string systemErrorDescription(int error);

/// `path` + ": " + the system's description of `error`, the form every filesystem failure takes.
[[nodiscard]] std::string pathFailure(const std::string& path, int error);

/// "cannot start a thread: " + the system's description of what std::thread threw.
[[nodiscard]] std::string threadStartFailure(const std::system_error& error);

}  // namespace tarnwick
