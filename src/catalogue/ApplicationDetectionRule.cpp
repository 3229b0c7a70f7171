#include "catalogue/ApplicationDetectionRule.h"

#include <algorithm>

namespace tarnwick {

std::vector<std::string> ApplicationDetectionRule::scanResidualDataPaths() const {
    std::vector<std::string> result = residualDataPaths;
    for (const auto& path : uninstallPaths) {
        if (std::find(installedPaths.begin(), installedPaths.end(), path) == installedPaths.end()) {
            result.push_back(path);
        }
    }
    return result;
}

}  // namespace tarnwick
