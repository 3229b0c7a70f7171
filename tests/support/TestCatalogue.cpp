#include "support/TestCatalogue.h"

namespace tarnwick::testing {

std::string rootedPath(const std::string& root, const std::string& path) {
    if (!path.empty() && path[0] == '~') return root + "/home" + path.substr(1);
    return root + path;
}

ApplicationCatalogue catalogueRootedAt(const std::string& root) {
    ApplicationCatalogue catalogue = ApplicationCatalogue::builtIn();
    auto move = [&](std::vector<std::string>& paths) {
        for (auto& path : paths) path = rootedPath(root, path);
    };
    for (auto& rule : catalogue.rules) {
        move(rule.installedPaths);
        move(rule.residualDataPaths);
        move(rule.uninstallPaths);
        move(rule.credentialPaths);
        move(rule.programPaths);
        move(rule.distInfoFolders);
    }
    return catalogue;
}

}  // namespace tarnwick::testing
