#include "uninstall/SelfUninstallService.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/FileExistence.h"
#include "platform/HomeDirectory.h"
#include "platform/PathForms.h"
#include "platform/PathText.h"
#include "platform/PropertyList.h"
#include "platform/SmallFile.h"
#include "platform/SystemRoot.h"
#include "platform/Text.h"

namespace tarnwick {

namespace {

constexpr size_t kMaximumInfoPlistBytes = 4 << 20;

bool isWritable(const std::string& path) { return access(path.c_str(), W_OK) == 0; }

std::optional<std::string> nearestExistingParent(const std::string& path) {
    std::string current = parentOf(standardizedPath(path));
    while (current != "/" && !itemExistsWithoutFollowing(current)) current = parentOf(current);
    if (!itemExistsWithoutFollowing(current)) return std::nullopt;
    return current;
}

std::vector<std::string> existingPaths(const std::vector<std::string>& paths) {
    std::vector<std::string> result;
    for (const auto& path : paths) {
        std::string standardized = standardizedPath(path);
        if (itemExistsWithoutFollowing(standardized)) result.push_back(standardized);
    }
    return result;
}

bool isAppBundlePath(const std::string& path) {
    return path.size() >= 5 && path.compare(path.size() - 4, 4, ".app") == 0 && path[path.size() - 5] != '/';
}

}  // namespace

SelfUninstallService::SelfUninstallService(std::string expectedBundleIdentifier,
                                           std::vector<std::string> allowedApplicationDirectories,
                                           std::shared_ptr<const SafeDeletionEngine> deletion)
    : expectedBundleIdentifier_(std::move(expectedBundleIdentifier)),
      allowedApplicationDirectories_(std::move(allowedApplicationDirectories)),
      deletion_(std::move(deletion)) {
    if (allowedApplicationDirectories_.empty()) {
        allowedApplicationDirectories_ = {underSystemRoot("/Applications"),
                                          homeDirectory() + "/Applications"};
    }
}

std::vector<std::string> SelfUninstallService::ownedDataPaths(const std::string& home) const {
    const std::string& id = expectedBundleIdentifier_;
    std::vector<std::string> paths;
    for (const std::string& relative :
         {"Library/Preferences/" + id + ".plist", "Library/Caches/" + id, "Library/Application Support/" + id,
          "Library/Logs/" + id, "Library/Saved Application State/" + id + ".savedState"}) {
        paths.push_back(standardizedPath(home + "/" + relative));
    }
    return paths;
}

std::optional<std::string> SelfUninstallService::bundleIdentifier(const std::string& bundle) const {
    auto bytes = readSmallRegularFile(bundle + "/Contents/Info.plist", kMaximumInfoPlistBytes);
    if (!bytes) return std::nullopt;
    return propertyListString(*bytes, "CFBundleIdentifier");
}

std::vector<std::string> SelfUninstallService::validate(const std::string& bundle,
                                                        const std::vector<std::string>& data) const {
    if (!isAppBundlePath(bundle)) return {"Self-uninstall requires an installed .app bundle."};
    std::string parent = parentOf(bundle);
    bool approved = false;
    for (const auto& directory : allowedApplicationDirectories_)
        approved |= standardizedPath(directory) == parent;
    if (!approved)
        return {"Self-uninstall is limited to a direct child of an approved Applications directory."};
    if (!itemExistsWithoutFollowing(bundle)) return {"The app bundle no longer exists."};

    std::vector<std::string> messages;
    struct stat info;
    struct statvfs volume;
    if (lstat(bundle.c_str(), &info) != 0 || statvfs(parent.c_str(), &volume) != 0) {
        messages.push_back("The app bundle metadata could not be read.");
    } else {
        if (!S_ISDIR(info.st_mode)) messages.push_back("The self-uninstall target is not an app directory.");
        if (S_ISLNK(info.st_mode)) messages.push_back("The self-uninstall target cannot be a symbolic link.");
        if (volume.f_flag & ST_RDONLY) {
            messages.push_back("The app is on a read-only volume. Install it in Applications first.");
        }
    }
    if (bundleIdentifier(bundle) != expectedBundleIdentifier_) {
        messages.push_back("The app bundle identifier does not match " + expectedBundleIdentifier_ + ".");
    }
    if (!isWritable(parent)) messages.push_back("The Applications directory is not writable.");
    std::vector<std::string> targets{bundle};
    targets.insert(targets.end(), data.begin(), data.end());
    for (const auto& target : targets) {
        if (auto refusal = deletion_->deletionRefusal(target)) messages.push_back(*refusal);
        if (auto holder = nearestExistingParent(target); holder && !isWritable(*holder)) {
            messages.push_back("Cleanup parent is not writable: " + *holder);
        }
    }
    return messages;
}

SelfUninstallResult SelfUninstallService::uninstall(const std::string& bundlePath,
                                                    const std::string& homeDirectory) const {
    std::string bundle = standardizedPath(bundlePath);
    auto data = ownedDataPaths(homeDirectory);
    std::vector<std::string> everything{bundle};
    everything.insert(everything.end(), data.begin(), data.end());

    SelfUninstallResult result;
    result.failures = validate(bundle, data);
    if (!result.failures.empty()) {
        // Outside a bundle the "bundle" is the folder the command runs from: not ours to list.
        result.remainingPaths = existingPaths(isAppBundlePath(bundle) ? everything : data);
        return result;
    }
    auto remove = [&](const std::string& path) {
        auto report = deletion_->deleteItem(path, false, {}, false);
        result.removedPaths.insert(result.removedPaths.end(), report.removed.begin(), report.removed.end());
        result.failures.insert(result.failures.end(), report.failures.begin(), report.failures.end());
        for (const auto& kept : report.preserved) {
            result.failures.push_back(kept + ": kept (" + report.preservationReasons[kept] + ")");
        }
        // Gone only when nothing of it stayed: a mount inside is kept without a failure.
        return report.failures.empty() && report.preserved.empty();
    };
    for (const auto& path : data) {
        if (!itemExistsWithoutFollowing(path)) continue;
        if (!remove(path)) {
            result.remainingPaths = existingPaths(everything);
            return result;
        }
    }
    remove(bundle);
    result.remainingPaths = existingPaths(everything);
    if (result.failures.empty() && !result.remainingPaths.empty()) {
        result.failures.push_back("Cleanup left these paths behind: " +
                                  joinStrings(result.remainingPaths, ", "));
    }
    return result;
}

}  // namespace tarnwick
