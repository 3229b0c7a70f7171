#pragma once

#include <string>

namespace tarnwick {

/// Something is at `path`, following links (a dangling link is nothing).
[[nodiscard]] bool itemExists(const std::string& path);

/// Something is at `path` itself, a link counting as what it is.
[[nodiscard]] bool itemExistsWithoutFollowing(const std::string& path);

}  // namespace tarnwick
