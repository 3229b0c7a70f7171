#pragma once

#include <string_view>

namespace tarnwick {

/// Exactly 64 hexadecimal digits, either case: a full container ID.
[[nodiscard]] bool isFullContainerID(std::string_view text);

/// "sha256:" followed by exactly 64 hexadecimal digits: a full image ID.
[[nodiscard]] bool isFullImageID(std::string_view text);

}  // namespace tarnwick
