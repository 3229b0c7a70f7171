#pragma once

#include <string>

namespace tarnwick {

/// The current local wall-clock time as "HH:mm:ss" (24-hour clock, two digits each).
[[nodiscard]] std::string currentTimeOfDay();

}  // namespace tarnwick
