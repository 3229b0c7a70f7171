#include "catalogue/InstallationDetector.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/FileExistence.h"
#include "platform/Glob.h"
#include "platform/UserLocations.h"

namespace tarnwick {

namespace {

std::vector<std::string> expandedLocation(const std::string& rulePath,
                                          const InstallationDetector::PathExpander& expander) {
    std::string expanded = expander(rulePath);
    if (!hasWildcard(rulePath)) return {expanded};
    return expandWildcardPath(locationPattern(rulePath, expanded));
}

// A pattern is a literal name to detection unless the rule marks it as one detection expands.
std::vector<std::string> detectedLocation(const std::string& rulePath, const ApplicationDetectionRule& rule,
                                          const InstallationDetector::PathExpander& expander) {
    const auto& expanding = rule.expandedInDetection;
    if (std::find(expanding.begin(), expanding.end(), rulePath) == expanding.end())
        return {expander(rulePath)};
    return expandedLocation(rulePath, expander);
}

bool anyExists(const std::vector<std::string>& rulePaths, const ApplicationDetectionRule& rule,
               const InstallationDetector::PathExpander& expander,
               const InstallationDetector::PathPredicate& exists) {
    for (const auto& rulePath : rulePaths) {
        for (const auto& path : detectedLocation(rulePath, rule, expander)) {
            if (exists(path)) return true;
        }
    }
    return false;
}

}  // namespace

InstallationDetector::InstallationDetector() : InstallationDetector(itemExists, itemExistsWithoutFollowing) {}

InstallationDetector::InstallationDetector(PathPredicate installed, PathPredicate residual)
    : installedPathExists(std::move(installed)), residualPathExists(std::move(residual)) {}

InstallationPresence InstallationDetector::presence(const ApplicationDetectionRule& rule,
                                                    const PathExpander& expander) const {
    if (anyExists(rule.installedPaths, rule, expander, installedPathExists))
        return InstallationPresence::installed;
    if (anyExists(rule.scanResidualDataPaths(), rule, expander, residualPathExists)) {
        return InstallationPresence::residualData;
    }
    return InstallationPresence::absent;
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

std::vector<std::string> InstallationDetector::expandedLocations(const std::vector<std::string>& rulePaths,
                                                                 const PathExpander& expander) {
    std::vector<std::string> result;
    for (const auto& rulePath : rulePaths) {
        auto paths = expandedLocation(rulePath, expander);
        result.insert(result.end(), paths.begin(), paths.end());
    }
    return result;
}

}  // namespace tarnwick
