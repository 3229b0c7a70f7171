#include "catalogue/ApplicationCatalogue.h"

#include "catalogue/CommandNames.h"

namespace tarnwick {

ApplicationCatalogue ApplicationCatalogue::builtIn() {
    return {ApplicationDetectionRegistry::rules(), ApplicationDetectionRegistry::displayEntries()};
}

ApplicationDetectionRule ApplicationCatalogue::rule(const std::string& name) const {
    return ruleNamed(rules, name);
}

std::vector<AppInfo> ApplicationCatalogue::appsList() const {
    std::vector<AppInfo> apps;
    apps.reserve(displayEntries.size());
    for (const auto& entry : displayEntries) {
        ApplicationDetectionRule matching = rule(entry.name);
        apps.push_back(AppInfo{entry.name, entry.displayName, entry.description, entry.category,
                               entry.iconName, matching.installedVia, matching.installedPaths,
                               matching.uninstallPaths, matching.credentialPaths,
                               matching.residualDataPaths});
        apps.back().commandNames = commandNamesOf(matching);
        apps.back().npmPackage = matching.npmPackage;
    }
    return apps;
}

}  // namespace tarnwick
