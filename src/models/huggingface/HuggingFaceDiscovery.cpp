#include <dirent.h>
#include <optional>
#include <string_view>

#include "models/ModelDiscovery.h"
#include "models/StoreFolders.h"
#include "platform/DirectoryEntries.h"
#include "platform/Text.h"
#include "platform/UniqueFd.h"
#include "platform/WorkPool.h"

namespace tarnwick {

std::string ModelDiscovery::huggingFaceName(const std::string& folderName) {
    return replaceAll(replaceAll(folderName, "models--", ""), "--", "/");
}

std::string ModelDiscovery::huggingFaceDatasetName(const std::string& folderName) {
    std::string_view name(folderName);
    if (startsWith(name, "datasets--")) name.remove_prefix(10);
    return replaceAll(std::string(name), "--", "/");
}

std::vector<LocalModel> ModelDiscovery::scanHuggingFaceModels() const {
    std::vector<LocalModel> models = listHuggingFaceModels();
    WorkGroup group;
    sizeFolderModels(models, group);
    group.wait();
    return models;
}

std::vector<LocalModel> ModelDiscovery::listHuggingFaceModels() const {
    std::vector<LocalModel> models;
    auto root =
        resolvedFolder(expandedUserFolder(locations_.huggingFaceHubCache, locations_.home, expandPath_));
    if (!root) return models;
    log_("Scanning HuggingFace models...");
    UniqueFd fd(open(root->c_str(), kOpenFolder));
    if (!fd.valid()) return models;
    std::vector<DirectoryEntry> entries;
    (void)readDirectoryEntries(fd.get(), entries);  // what could be read still counts
    std::optional<std::optional<std::string>> reason;
    for (const auto& entry : entries) {
        const bool model = startsWith(entry.name, "models--");
        if (!model && !startsWith(entry.name, "datasets--")) continue;
        int error = 0;
        if (entryType(fd.get(), entry, error) != DT_DIR) continue;  // a link in the cache is not followed
        if (!reason) reason = unwritable(fd.get(), ".", *root);
        std::string path = *root + "/" + entry.name;
        LocalModel found{model ? huggingFaceName(entry.name) : huggingFaceDatasetName(entry.name),
                         model ? kHuggingFaceSource : kHuggingFaceDatasetSource, 0, path, false};
        markDeletable(found, *reason);
        models.push_back(std::move(found));
    }
    return models;
}

}  // namespace tarnwick
