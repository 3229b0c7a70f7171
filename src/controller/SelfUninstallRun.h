#pragma once

#include <string>
#include <vector>

#include "controller/WorkerContext.h"
#include "uninstall/SelfUninstallService.h"

namespace tarnwick {

/// Worker: removes this application: an installed .app bundle with its Library data, or a copy
/// installed with `cmake --install` (from its manifest) with its own config, cache, data and state
/// folders and its saved window frame. Anything else is refused as not installed.
/// Whether there is an installed copy to remove: an .app bundle, or a copy with its install
/// manifest. A build folder has neither.
[[nodiscard]] bool selfUninstallAvailable(const std::string& bundle, const std::string& executable);

/// What a self-uninstall would remove, in the order the run removes it: the installed copy's files
/// and its own folders, or the bundle's Library data and the bundle; none for a package install
/// (left to the package manager) or a copy that is not installed (refused).
[[nodiscard]] std::vector<std::string> selfUninstallPaths(const WorkerContext& context,
                                                          const std::string& bundle,
                                                          const std::string& executable,
                                                          const std::string& home);

/// Worker: the self-uninstall itself; in the run of a confirmed plan it acts only on what the plan named.
[[nodiscard]] SelfUninstallResult selfUninstall(const WorkerContext& context, const std::string& bundle,
                                                const std::string& executable, const std::string& home);

}  // namespace tarnwick
