#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/AppCategory.h"
#include "platform/Hash.h"

namespace tarnwick {

/// One entry of the Applications list: display data, the rule's paths and the scan and selection state.
struct AppInfo {
    std::string name;
    std::string displayName;
    std::string description;
    AppCategory category = AppCategory::desktop;
    std::string iconName;
    std::optional<std::string> installedVia;
    std::vector<std::string> detectPaths;
    std::vector<std::string> uninstallPaths;
    std::vector<std::string> credentialPaths;
    std::vector<std::string> residualDataPaths;
    /// The installed and data locations the last scan found, sorted; empty before a scan.
    std::vector<std::string> existingPaths;
    /// The existing system locations outside the home that only an administrator may remove;
    /// empty before a scan.
    std::vector<std::string> administratorPaths;
    bool isDetected = false;
    bool hasResidualData = false;
    bool isSelected = false;
    /// The space `existingPaths` take on disk, each inode once; absent until sized.
    std::optional<int64_t> sizeBytes;
    /// When `existingPaths` were last used (seconds since the epoch, see applicationLastUse);
    /// absent before a scan and when the filesystem cannot tell.
    std::optional<int64_t> lastUsed;
    /// The commands the tool is run by ("claude") and the npm package a global install leaves,
    /// from its rule: the names users call it by.
    std::vector<std::string> commandNames;
    std::optional<std::string> npmPackage;

    /// The identity in lists: the catalogue name.
    [[nodiscard]] const std::string& id() const { return name; }

    bool operator==(const AppInfo&) const = default;
};

/// "Data remains" when only residual data was found, "Installed" when detected, else "Not found".
[[nodiscard]] inline std::string statusText(const AppInfo& app) {
    if (app.hasResidualData) return "Data remains";
    return app.isDetected ? "Installed" : "Not found";
}

}  // namespace tarnwick

template <>
struct std::hash<tarnwick::AppInfo> {
    std::size_t operator()(const tarnwick::AppInfo& app) const {
        std::size_t seed = 0;
        tarnwick::hashCombine(seed, app.name);
        tarnwick::hashCombine(seed, app.displayName);
        tarnwick::hashCombine(seed, app.description);
        tarnwick::hashCombine(seed, static_cast<int>(app.category));
        tarnwick::hashCombine(seed, app.iconName);
        tarnwick::hashCombine(seed, app.installedVia);
        tarnwick::hashCombine(seed, app.detectPaths);
        tarnwick::hashCombine(seed, app.uninstallPaths);
        tarnwick::hashCombine(seed, app.credentialPaths);
        tarnwick::hashCombine(seed, app.residualDataPaths);
        tarnwick::hashCombine(seed, app.isDetected);
        tarnwick::hashCombine(seed, app.hasResidualData);
        tarnwick::hashCombine(seed, app.isSelected);
        tarnwick::hashCombine(seed, app.sizeBytes);
        return seed;
    }
};
