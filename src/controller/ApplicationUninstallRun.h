#pragma once

#include <vector>

#include "catalogue/AppInfo.h"
#include "controller/ResultAlert.h"
#include "controller/WorkerContext.h"

namespace tarnwick {

/// Worker: uninstalls `apps` one after another with the Safety Shield setting given, stopping
/// between applications on cancellation, and sums the run up as its result. Data that another
/// installed entry of `scanned` (the last scan) also lists stays unless that entry goes too. With
/// `moveToTrash` what goes is moved to the Trash, and the result says where.
[[nodiscard]] ResultAlert uninstallApplications(const WorkerContext& context,
                                                const std::vector<AppInfo>& apps, bool preserveCredentials,
                                                const std::vector<AppInfo>& scanned,
                                                bool moveToTrash = false);

}  // namespace tarnwick
