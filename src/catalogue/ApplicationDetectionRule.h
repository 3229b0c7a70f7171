#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Hash.h"

namespace tarnwick {

/// Where one catalogued tool lives and what its uninstall removes, on macOS and Linux side by side.
/// Paths are unexpanded: "~/...", an absolute system location, or a "$XDG_CONFIG_HOME/...",
/// "$XDG_DATA_HOME/...", "$XDG_CACHE_HOME/...", "$XDG_STATE_HOME/..." or "$NPM_PREFIX/..."
/// placeholder (see expandLocation in platform/UserLocations.h).
struct ApplicationDetectionRule {
    std::string name;
    /// Locations whose existence proves the tool is installed.
    std::vector<std::string> installedPaths;
    /// Data locations that may outlive the tool.
    std::vector<std::string> residualDataPaths;
    /// Everything an uninstall removes, in removal order. Any list may hold "*" patterns.
    std::vector<std::string> uninstallPaths;
    /// Paths kept as explicit credentials while the Safety Shield is on.
    std::vector<std::string> credentialPaths;
    /// Names its processes go by (a process's short name or its command, see `firstRunning`); a
    /// process running from one of the rule's locations counts too. Empty: never running.
    std::vector<std::string> processNames;
    std::optional<std::string> installedVia;
    /// The npm package a global npm install of the tool leaves, uninstalled before its paths go.
    std::optional<std::string> npmPackage;
    /// The systemd service a system install runs; stopped and disabled before its files go.
    std::optional<std::string> systemdUnit;
    /// Uninstall paths that hold the installed program (a version folder, GPU libraries, a
    /// service's unit files) though they do not prove on their own that it is installed. With the
    /// Safety Shield on they go as installed paths do: credentials inside stay, nothing else.
    std::vector<std::string> programPaths;
    /// Patterns among the paths above that detection expands too: locations whose name carries the
    /// tool's version (an AppImage). To detection every other pattern is a literal name, so a cache
    /// folder that merely matches "*claude*" proves nothing.
    std::vector<std::string> expandedInDetection;
    /// Patterns of the "NAME-VERSION.dist-info" folders a `pip install` leaves in a site-packages
    /// folder: an uninstall removes exactly the files each one's RECORD lists.
    std::vector<std::string> distInfoFolders;
    /// The Flatpak application ID of a Flatpak install ("com.vscodium.codium"): removed with
    /// `flatpak uninstall`, never file by file. Its folders (see `flatpakLocations`) are installed paths.
    std::optional<std::string> flatpakId;
    /// The name of a Snap install ("codium"): removed with `snap remove`, never file by file. Its
    /// locations (see `snapLocations`) are installed paths.
    std::optional<std::string> snapName;

    /// The residual data paths, then every uninstall path that is not an installed path.
    /// Duplicates stay.
    [[nodiscard]] std::vector<std::string> scanResidualDataPaths() const;

    bool operator==(const ApplicationDetectionRule&) const = default;
};

/// Where Flatpak deploys the application `id`: the user's own installation, then the system's
/// (each app/ID/current, the link to the deployed branch).
[[nodiscard]] std::vector<std::string> flatpakLocations(const std::string& id);
/// Where snapd puts the snap `name`: its current revision's link and its command.
[[nodiscard]] std::vector<std::string> snapLocations(const std::string& name);

/// The first of `rules` named `name`. Precondition: there is one (every caller passes a name taken
/// from the catalogue itself).
[[nodiscard]] ApplicationDetectionRule ruleNamed(const std::vector<ApplicationDetectionRule>& rules,
                                                 const std::string& name);

}  // namespace tarnwick

template <>
struct std::hash<tarnwick::ApplicationDetectionRule> {
    std::size_t operator()(const tarnwick::ApplicationDetectionRule& rule) const {
        std::size_t seed = 0;
        tarnwick::hashCombine(seed, rule.name);
        tarnwick::hashCombine(seed, rule.installedPaths);
        tarnwick::hashCombine(seed, rule.residualDataPaths);
        tarnwick::hashCombine(seed, rule.uninstallPaths);
        tarnwick::hashCombine(seed, rule.credentialPaths);
        tarnwick::hashCombine(seed, rule.processNames);
        tarnwick::hashCombine(seed, rule.installedVia);
        tarnwick::hashCombine(seed, rule.npmPackage);
        tarnwick::hashCombine(seed, rule.systemdUnit);
        tarnwick::hashCombine(seed, rule.programPaths);
        tarnwick::hashCombine(seed, rule.expandedInDetection);
        tarnwick::hashCombine(seed, rule.distInfoFolders);
        tarnwick::hashCombine(seed, rule.flatpakId);
        tarnwick::hashCombine(seed, rule.snapName);
        return seed;
    }
};
