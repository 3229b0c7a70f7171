#include "catalogue/InstallationDetector.h"

#include <sys/stat.h>

#include <algorithm>

namespace tarnwick {

namespace {

bool itemExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

bool itemOrLinkExists(const std::string& path) {
    if (itemExists(path)) return true;
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

std::vector<std::string> expandAll(const std::vector<std::string>& paths,
                                   const InstallationDetector::PathExpander& expander) {
    std::vector<std::string> result;
    result.reserve(paths.size());
    for (const auto& path : paths) result.push_back(expander(path));
    return result;
}

}  // namespace

InstallationDetector::InstallationDetector() : InstallationDetector(itemExists, itemOrLinkExists) {}

InstallationDetector::InstallationDetector(PathPredicate installed, PathPredicate residual)
    : installedPathExists(std::move(installed)), residualPathExists(std::move(residual)) {}

InstallationPresence InstallationDetector::presence(const ApplicationDetectionRule& rule,
                                                    const PathExpander& expander) const {
    auto installed = expandAll(rule.installedPaths, expander);
    auto residual = expandAll(rule.scanResidualDataPaths(), expander);
    return presence(installed, residual);
}

InstallationPresence InstallationDetector::presence(const std::vector<std::string>& installedPaths,
                                                    const std::vector<std::string>& residualDataPaths) const {
    for (const auto& path : installedPaths) {
        if (installedPathExists(path)) return InstallationPresence::installed;
    }
    for (const auto& path : residualDataPaths) {
        if (residualPathExists(path)) return InstallationPresence::residualData;
    }
    return InstallationPresence::absent;
}

std::vector<std::string> InstallationDetector::existingPaths(const std::vector<std::string>& paths) const {
    std::vector<std::string> result;
    for (const auto& path : paths) {
        if (residualPathExists(path)) result.push_back(path);
    }
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

}  // namespace tarnwick
