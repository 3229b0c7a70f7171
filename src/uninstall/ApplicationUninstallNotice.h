#pragma once

#include <map>
#include <string>
#include <vector>

namespace tarnwick {

/// The title and message that sum up one application uninstall run.
struct ApplicationUninstallNotice {
    ApplicationUninstallNotice(int removedCount, int appCount,
                               const std::map<std::string, std::vector<std::string>>& remainingData,
                               const std::vector<std::string>& failures,
                               const std::vector<std::string>& keptForOthers = {});

    std::string title;
    std::string message;
};

}  // namespace tarnwick
