#pragma once

#include <ctime>
#include <string>

namespace tarnwick {

/// The current local wall-clock time as "HH:mm:ss" (24-hour clock, two digits each).
[[nodiscard]] std::string currentTimeOfDay();

/// `time` in ISO 8601 as UTC: "YYYY-MM-DDThh:mm:ssZ"; "" for a time the calendar cannot hold.
[[nodiscard]] std::string utcTimestamp(std::time_t time);

}  // namespace tarnwick
