#pragma once

#include <string>

namespace tarnwick {

/// The user's home directory: $HOME when set and not empty, otherwise the password database's entry,
/// resolved once, on first use, to its real path (no ".", ".." or symbolic links in it) when it
/// exists. Never ends with a "/" unless it is the root itself.
[[nodiscard]] std::string homeDirectory();

/// The kernel's answer for every component of `configured`, so that what the scan lists and what
/// deletion walks are one folder (`X/link/../home`, a home behind a link); `configured` itself
/// when it does not exist.
[[nodiscard]] std::string resolvedHomePath(const std::string& configured);

}  // namespace tarnwick
