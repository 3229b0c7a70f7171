#pragma once

#include <string>

namespace tarnwick {

/// Writes all of `text` to `fd`, retrying short writes and interruptions; false on an error.
[[nodiscard]] bool writeAll(int fd, const std::string& text);

}  // namespace tarnwick
