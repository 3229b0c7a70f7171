#include "uninstall/ApplicationUninstallNotice.h"

#include <algorithm>

namespace tarnwick {

ApplicationUninstallNotice::ApplicationUninstallNotice(
    int removedCount, int appCount, const std::map<std::string, std::vector<std::string>>& remainingData,
    const std::vector<std::string>& failures, const std::vector<std::string>& keptForOthers) {
    if (!failures.empty()) {
        title = "Uninstallation Completed with Errors";
    } else if (!remainingData.empty()) {
        title = "Uninstallation Completed with Data Remaining";
    } else {
        title = "Uninstallation Completed";
    }
    summary = "Removed " + std::to_string(removedCount) + " filesystem items for " +
              std::to_string(appCount) + " application(s).";
    if (!remainingData.empty()) {
        summary += "\nRemaining selected-app data (not deleted; review before removing manually):";
        for (const auto& [label, paths] : remainingData) {  // std::map: keys ascending
            std::vector<std::string> sorted = paths;
            std::sort(sorted.begin(), sorted.end());
            for (const auto& path : sorted) retainedPaths.push_back(label + ": " + path);
        }
        for (const auto& line : retainedPaths) summary += "\n" + line;
    }
    if (!keptForOthers.empty()) {
        summary += "\nKept for other installed applications:";
        for (const auto& line : keptForOthers) summary += "\n" + line;
    }
    errors = failures;
}

}  // namespace tarnwick
