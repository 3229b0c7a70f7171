#include "catalogue/ApplicationCatalogue.h"

#include <cassert>

namespace tarnwick {

ApplicationCatalogue ApplicationCatalogue::builtIn() {
    return {ApplicationDetectionRegistry::rules(), ApplicationDetectionRegistry::displayEntries()};
}

ApplicationDetectionRule ApplicationCatalogue::rule(const std::string& name) const {
    for (const auto& candidate : rules) {
        if (candidate.name == name) return candidate;
    }
    assert(false && "a rule is only asked for by a catalogue name");
    return ApplicationDetectionRule{.name = name};
}

std::vector<AppInfo> ApplicationCatalogue::appsList() const {
    std::vector<AppInfo> apps;
    apps.reserve(displayEntries.size());
    for (const auto& entry : displayEntries) {
        ApplicationDetectionRule matching = rule(entry.name);
        apps.push_back(AppInfo{entry.name, entry.displayName, entry.description, entry.category, entry.iconName,
                               matching.installedVia, matching.installedPaths, matching.uninstallPaths,
                               matching.credentialPaths, matching.residualDataPaths});
    }
    return apps;
}

}  // namespace tarnwick
