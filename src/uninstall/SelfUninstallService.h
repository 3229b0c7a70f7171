#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "deletion/SafeDeletionEngine.h"
#include "uninstall/InstallManifest.h"

namespace tarnwick {

struct SelfUninstallResult {
    std::vector<std::string> removedPaths;
    std::vector<std::string> failures;
    std::vector<std::string> remainingPaths;

    [[nodiscard]] bool succeeded() const { return failures.empty() && remainingPaths.empty(); }
};

/// Removes the application's own bundle and the five Library locations it owns, only after every
/// check passed: an installed .app of this identifier, directly in an approved Applications folder,
/// on a writable volume, and no target behind a symbolic-link ancestor. Data goes before the bundle.
class SelfUninstallService {
public:
    static constexpr const char* kBundleIdentifier = "com.user.Tarnwick";

    /// Empty `allowedApplicationDirectories` stands for /Applications and ~/Applications.
    explicit SelfUninstallService(
        std::string expectedBundleIdentifier = kBundleIdentifier,
        std::vector<std::string> allowedApplicationDirectories = {},
        std::shared_ptr<const SafeDeletionEngine> deletion = std::make_shared<SafeDeletionEngine>());

    /// Preferences, Caches, Application Support, Logs and Saved Application State locations.
    [[nodiscard]] std::vector<std::string> ownedDataPaths(const std::string& homeDirectory) const;
    [[nodiscard]] SelfUninstallResult uninstall(const std::string& bundlePath,
                                                const std::string& homeDirectory) const;

    /// Removes an install made by `cmake --install`: exactly the manifest's files (never a folder
    /// other programs share, such as bin/), the manifest last, then `ownedFolders`; only after every
    /// check passed (the running `executable` is one of the files, every file lies under the prefix
    /// and is no folder, no target behind a symbolic-link ancestor, every parent writable), and
    /// stopping at the first failure.
    [[nodiscard]] SelfUninstallResult uninstallInstalledCopy(
        const InstallManifest& manifest, const std::string& executable,
        const std::vector<std::string>& ownedFolders) const;

private:
    [[nodiscard]] std::vector<std::string> validate(const std::string& bundle,
                                                    const std::vector<std::string>& data) const;
    [[nodiscard]] std::optional<std::string> bundleIdentifier(const std::string& bundle) const;

    std::string expectedBundleIdentifier_;
    std::vector<std::string> allowedApplicationDirectories_;
    std::shared_ptr<const SafeDeletionEngine> deletion_;
};

}  // namespace tarnwick
