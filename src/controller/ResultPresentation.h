#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

/// The error lines after the first "\nErrors:\n" in a result message, empty ones dropped; none
/// without that marker.
[[nodiscard]] std::optional<std::vector<std::string>> parsedErrorLines(const std::string& message);

/// The part of a result message before the first "\nErrors:\n" (the whole message without it).
[[nodiscard]] std::string resultSummaryText(const std::string& message);

}  // namespace tarnwick
