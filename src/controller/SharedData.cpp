#include "controller/SharedData.h"
#include "platform/PathText.h"

#include <algorithm>

namespace tarnwick {

std::map<std::string, std::string> sharedDataKeepers(const ApplicationCatalogue& catalogue,
                                                     const std::string& appName,
                                                     const std::vector<AppInfo>& apps,
                                                     const std::set<std::string>& removing) {
    std::map<std::string, std::string> keepers;
    auto ownData = catalogue.rule(appName).scanResidualDataPaths();
    for (const auto& other : apps) {
        bool installed = other.isDetected && !other.hasResidualData;
        if (other.name == appName || !installed || removing.count(other.name)) continue;
        for (const auto& theirs : catalogue.rule(other.name).scanResidualDataPaths()) {
            for (const auto& ours : ownData) {
                // One inside the other: removing ours would take theirs, or part of it, along.
                if (isSameOrInside(ours, theirs) || isSameOrInside(theirs, ours)) {
                    keepers.emplace(ours, other.displayName);
                }
            }
        }
    }
    return keepers;
}

}  // namespace tarnwick
