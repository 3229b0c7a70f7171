#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

/// Whether a catalogue entry is a desktop application or a terminal tool.
enum class AppCategory { desktop, terminal };

/// "Desktop Application" or "Terminal / CLI Tool".
[[nodiscard]] std::string rawValue(AppCategory category);

}  // namespace tarnwick
