#include "catalogue/ApplicationCatalogue.h"

#include <algorithm>

#include "catalogue/CommandNames.h"
#include "platform/Text.h"

namespace tarnwick {

namespace {

bool namesNpmLocations(const ApplicationDetectionRule& rule) {
    return std::any_of(rule.uninstallPaths.begin(), rule.uninstallPaths.end(),
                       [](const std::string& path) { return startsWith(path, "$NPM_PREFIX/"); });
}

}  // namespace

ApplicationCatalogue ApplicationCatalogue::builtIn() {
    return {ApplicationDetectionRegistry::rules(), ApplicationDetectionRegistry::displayEntries(), nullptr};
}

ApplicationCatalogue ApplicationCatalogue::forThisMachine(std::shared_ptr<const CommandExecuting> npmRunner) {
    ApplicationCatalogue catalogue = builtIn();
    catalogue.npmRoots = std::make_shared<NpmGlobalRoots>(UserLocations::current(),
                                                          NodeToolFolders::current(), std::move(npmRunner));
    return catalogue;
}

ApplicationDetectionRule ApplicationCatalogue::rule(const std::string& name) const {
    ApplicationDetectionRule found = ruleNamed(rules, name);
    if (!npmRoots || !namesNpmLocations(found)) return found;
    return withNpmRoots(found, npmRoots->find());
}

std::vector<AppInfo> ApplicationCatalogue::appsList() const {
    std::vector<AppInfo> apps;
    apps.reserve(displayEntries.size());
    for (const auto& entry : displayEntries) {
        ApplicationDetectionRule matching = ruleNamed(rules, entry.name);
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
