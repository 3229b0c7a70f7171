// Self-uninstall of a copy installed with `cmake --install`, from the manifest it wrote.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/FileExistence.h"
#include "platform/PathForms.h"
#include "platform/PathText.h"
#include "platform/Text.h"
#include "uninstall/SelfUninstallService.h"

namespace tarnwick {

namespace {

std::vector<std::string> existing(const std::vector<std::string>& paths) {
    std::vector<std::string> found;
    std::copy_if(paths.begin(), paths.end(), std::back_inserter(found), itemExistsWithoutFollowing);
    return found;
}

// The files in removal order: the manifest goes last, so a failure leaves it to try again.
std::vector<std::string> removalOrder(const InstallManifest& manifest) {
    std::vector<std::string> files;
    for (const auto& file : manifest.files) {
        if (file != manifest.location) files.push_back(file);
    }
    files.push_back(manifest.location);
    return files;
}

std::vector<std::string> checkFiles(const InstallManifest& manifest, const std::string& executable,
                                    const SafeDeletionEngine& deletion) {
    if (std::find(manifest.files.begin(), manifest.files.end(), executable) == manifest.files.end()) {
        return {"The running program is not one of the install manifest's files: " + executable};
    }
    std::vector<std::string> messages;
    for (const auto& file : removalOrder(manifest)) {
        bool underPrefix = isBelow(file, manifest.prefix);
        if (file.empty() || file[0] != '/' || standardizedPath(file) != file || !underPrefix) {
            messages.push_back("The install manifest names a file outside " + manifest.prefix + ": " + file);
            continue;
        }
        struct stat info;
        if (lstat(file.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            messages.push_back("The install manifest names a folder, not a file: " + file);
        }
        if (auto refusal = deletion.deletionRefusal(file)) messages.push_back(*refusal);
        if (itemExistsWithoutFollowing(file) && access(parentOf(file).c_str(), W_OK) != 0) {
            messages.push_back("Cleanup parent is not writable: " + parentOf(file));
        }
    }
    return messages;
}

}  // namespace

SelfUninstallResult SelfUninstallService::uninstallInstalledCopy(
    const InstallManifest& manifest, const std::string& executable,
    const std::vector<std::string>& ownedFolders) const {
    std::vector<std::string> everything = removalOrder(manifest);
    everything.insert(everything.end(), ownedFolders.begin(), ownedFolders.end());

    SelfUninstallResult result;
    result.failures = checkFiles(manifest, executable, *deletion_);
    for (const auto& folder : ownedFolders) {
        if (auto refusal = deletion_->deletionRefusal(folder)) result.failures.push_back(*refusal);
    }
    if (!result.failures.empty()) {
        result.remainingPaths = existing(everything);
        return result;
    }
    for (const auto& path : everything) {
        if (!itemExistsWithoutFollowing(path)) continue;
        auto report = deletion_->deleteItem(path, false, {}, false);
        result.removedPaths.insert(result.removedPaths.end(), report.removed.begin(), report.removed.end());
        result.failures.insert(result.failures.end(), report.failures.begin(), report.failures.end());
        for (const auto& kept : report.preserved) {
            result.failures.push_back(kept + ": kept (" + report.preservationReasons[kept] + ")");
        }
        if (!report.failures.empty() || !report.preserved.empty()) break;
    }
    result.remainingPaths = existing(everything);
    if (result.failures.empty() && !result.remainingPaths.empty()) {
        result.failures.push_back("Cleanup left these paths behind: " +
                                  joinStrings(result.remainingPaths, ", "));
    }
    return result;
}

}  // namespace tarnwick
