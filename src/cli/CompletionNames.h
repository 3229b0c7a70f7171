#pragma once

#include <string>
#include <vector>

namespace tarnwick {

class UninstallerViewModel;

/// The names a shell offers after a command, from the last scan: "app", "model", "container" or
/// "image", a tab, and the name as the command takes it; one line each. Names holding a control
/// character are left out: no shell completes them safely.
[[nodiscard]] std::vector<std::string> completionNameLines(const UninstallerViewModel& controller);

/// The cache the completions read: `folder`/names.tsv, the lines above under a "#" comment. The
/// file is replaced whole (written beside it, then renamed) and readable by this user only; the
/// folder is made when missing. False when it could not be written; nothing else depends on it.
bool writeCompletionNames(const UninstallerViewModel& controller, const std::string& folder);

/// $XDG_CACHE_HOME/tarnwick (~/.cache/tarnwick by default).
[[nodiscard]] std::string completionCacheFolder();

}  // namespace tarnwick
