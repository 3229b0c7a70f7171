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

/// What an uninstall of `apps` will leave and why, for the confirmation: data another installed
/// entry of `scanned` also uses ("kept: also used by …"), and existing system locations this
/// process may not remove ("needs administrator rights").
[[nodiscard]] std::vector<std::string> uninstallNotes(const ApplicationCatalogue& catalogue,
                                                      const std::vector<AppInfo>& apps,
                                                      const std::vector<AppInfo>& scanned);

}  // namespace tarnwick
