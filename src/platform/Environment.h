#pragma once

#include <map>
#include <string>

namespace tarnwick {

/// The current process's environment as a map from name to value.
[[nodiscard]] std::map<std::string, std::string> processEnvironment();

}  // namespace tarnwick
