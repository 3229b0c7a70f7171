#pragma once

#include <functional>
#include <string>
#include <vector>

#include "catalogue/ApplicationDetectionRule.h"

namespace tarnwick {

enum class InstallationPresence { absent, installed, residualData };

/// Decides from existence tests alone whether a tool is installed, left data behind, or is absent.
/// It never lists, reads or deletes anything.
struct InstallationDetector {
    using PathPredicate = std::function<bool(const std::string&)>;
    using PathExpander = std::function<std::string(const std::string&)>;

    /// True when an item exists at the path; a symbolic link counts only if its target exists.
    PathPredicate installedPathExists;
    /// True when an item exists at the path, or the path is a symbolic link, even a dangling one.
    PathPredicate residualPathExists;

    /// The filesystem predicates above.
    InstallationDetector();
    InstallationDetector(PathPredicate installed, PathPredicate residual);

    /// Decides from the rule's installed and scan residual paths, expanded with `expander`. A path
    /// holding a "*" is tested as that literal name, unless the rule lists it in
    /// `expandedInDetection`: then it stands for what its pattern matches (see `expandedLocations`).
    /// Stops at the first existing path, so later paths are not expanded at all.
    [[nodiscard]] InstallationPresence presence(const ApplicationDetectionRule& rule,
                                                const PathExpander& expander) const;
    /// `installed` at the first existing installed path, else `residualData` at the first existing
    /// residual path, else `absent`.
    [[nodiscard]] InstallationPresence presence(const std::vector<std::string>& installedPaths,
                                                const std::vector<std::string>& residualDataPaths) const;
    /// The paths for which `residualPathExists` holds, without duplicates, sorted bytewise.
    [[nodiscard]] std::vector<std::string> existingPaths(const std::vector<std::string>& paths) const;

    /// Every rule path expanded with `expander`, in order; one holding a wildcard gives the paths its
    /// pattern matches in glob's order (none when nothing matches), with only the rule's own text a
    /// pattern, so a "*" in the home folder matches nothing but itself.
    [[nodiscard]] static std::vector<std::string> expandedLocations(const std::vector<std::string>& rulePaths,
                                                                    const PathExpander& expander);
};

}  // namespace tarnwick
