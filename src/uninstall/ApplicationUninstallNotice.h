#pragma once

#include <map>
#include <string>
#include <vector>

namespace tarnwick {

/// The title, summary and errors that sum up one application uninstall run.
struct ApplicationUninstallNotice {
    ApplicationUninstallNotice(int removedCount, int appCount,
                               const std::map<std::string, std::vector<std::string>>& remainingData,
                               const std::vector<std::string>& failures,
                               const std::vector<std::string>& keptForOthers = {});

    std::string title;
    /// What was removed, then the remaining data and what other applications keep, one a line.
    std::string summary;
    /// The remaining data, "label: path" each, by label and then path.
    std::vector<std::string> retainedPaths;
    /// The run's failures, in the order they happened.
    std::vector<std::string> errors;
};

}  // namespace tarnwick
