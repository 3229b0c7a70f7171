#pragma once

#include <string>

namespace tarnwick {

/// The user's home directory: $HOME when set and not empty, otherwise the password database's entry.
/// Never ends with a "/" unless it is the root itself.
[[nodiscard]] std::string homeDirectory();

}  // namespace tarnwick
