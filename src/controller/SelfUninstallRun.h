#pragma once

#include <string>

#include "controller/WorkerContext.h"
#include "uninstall/SelfUninstallService.h"

namespace tarnwick {

/// Worker: removes this application: an installed .app bundle with its Library data, or a copy
/// installed with `cmake --install` (from its manifest) with its own config, cache, data and state
/// folders and its saved window frame. Anything else is refused as not installed.
/// Whether there is an installed copy to remove: an .app bundle, or a copy with its install
/// manifest. A build folder has neither.
[[nodiscard]] bool selfUninstallAvailable(const std::string& bundle, const std::string& executable);

[[nodiscard]] SelfUninstallResult selfUninstall(const WorkerContext& context, const std::string& bundle,
                                                const std::string& executable, const std::string& home);

}  // namespace tarnwick
