#include "catalogue/ApplicationDetectionRule.h"

#include <algorithm>
#include <cassert>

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

std::vector<std::string> flatpakLocations(const std::string& id) {
    return {"$XDG_DATA_HOME/flatpak/app/" + id + "/current", "/var/lib/flatpak/app/" + id + "/current"};
}

std::vector<std::string> snapLocations(const std::string& name) {
    return {"/snap/" + name + "/current", "/snap/bin/" + name};
}

ApplicationDetectionRule ruleNamed(const std::vector<ApplicationDetectionRule>& rules,
                                   const std::string& name) {
    for (const auto& candidate : rules) {
        if (candidate.name == name) return candidate;
    }
    assert(false && "a rule is only asked for by a catalogue name");
    return ApplicationDetectionRule{.name = name};
}

}  // namespace tarnwick
