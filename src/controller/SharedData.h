#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "catalogue/AppInfo.h"
#include "catalogue/ApplicationCatalogue.h"

namespace tarnwick {

/// The data locations of `appName` (as its rule spells them) that another entry also lists and
/// that must stay because that entry is installed and not being removed, each with that entry's
/// display name. `apps` are the scanned entries; `removing` the names being removed together.
[[nodiscard]] std::map<std::string, std::string> sharedDataKeepers(const ApplicationCatalogue& catalogue,
                                                                   const std::string& appName,
                                                                   const std::vector<AppInfo>& apps,
                                                                   const std::set<std::string>& removing);

}  // namespace tarnwick
