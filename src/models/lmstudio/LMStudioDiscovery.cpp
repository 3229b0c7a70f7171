#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>

#include "models/ModelDiscovery.h"
#include "models/StoreFolders.h"
#include "platform/FolderWalk.h"
#include "platform/PathText.h"
#include "platform/SmallFile.h"
#include "platform/Text.h"

namespace tarnwick {

namespace {

// The downloads folder LM Studio's settings name, when they name an absolute one.
std::optional<std::string> lmStudioDownloadsFolder(const std::string& settingsPath, const std::string& home) {
    auto text = readSmallRegularFile(settingsPath, ModelDiscovery::kMaximumSettingsBytes);
    if (!text) return std::nullopt;
    nlohmann::json settings = nlohmann::json::parse(*text, nullptr, false);
    if (settings.is_discarded() || !settings.is_object()) return std::nullopt;
    auto folder = settings.find("downloadsFolder");
    if (folder == settings.end() || !folder->is_string()) return std::nullopt;
    std::string path = folder->get<std::string>();
    if (path == "~" || startsWith(path, "~/")) path = home + path.substr(1);
    if (path.empty() || path[0] != '/') return std::nullopt;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::vector<std::string> ModelDiscovery::lmStudioRoots() const {
    std::vector<std::string> locations;
    for (const char* root : kLMStudioRoots) locations.push_back(expandPath_(root));
    for (const char* settings : kLMStudioSettings) {
        if (auto folder = lmStudioDownloadsFolder(expandPath_(settings), locations_.home)) {
            locations.push_back(expandedUserFolder(*folder, locations_.home, expandPath_));
        }
    }
    // A folder holding the home (the home itself, "/", ...) is no model store: its whole tree would
    // be listed as models and cleaned as downloads.
    const std::string home = resolvedFolder(locations_.home).value_or(locations_.home);
    std::vector<std::string> roots;
    for (const auto& location : locations) {
        auto root = resolvedFolder(location);
        if (!root || isSameOrInside(home, *root)) continue;
        if (std::find(roots.begin(), roots.end(), *root) == roots.end()) roots.push_back(*root);
    }
    return roots;
}

std::vector<LocalModel> ModelDiscovery::scanLMStudioModels() const {
    std::vector<LocalModel> models;
    for (const auto& root : lmStudioRoots()) {
        log_("Scanning LM Studio models...");
        auto found = scanGGUFRecursively(root, root);
        models.insert(models.end(), found.begin(), found.end());
    }
    return models;
}

std::vector<LocalModel> ModelDiscovery::scanGGUFRecursively(const std::string& folder,
                                                            const std::string& rootFolder) {
    std::vector<LocalModel> models;
    FolderWalkOptions options;
    options.sameFileSystem = false;  // a disk of models mounted inside the folder is searched too
    options.statEntries = true;
    // A link is never followed, and a file not named as a model cannot be one: spared the stat.
    options.filter = [](const DirectoryEntry& entry) {
        return entry.type != DT_LNK && (entry.type != DT_REG || endsWith(entry.name, ".gguf"));
    };
    // Per level, the folder last checked there and whether its entries may be removed: worked out
    // at a folder's first find, through its descriptor (its path may be longer than the system takes).
    std::vector<std::pair<std::string, std::optional<std::string>>> checked;
    const std::string rootPrefix = rootFolder + "/";
    (void)walkFolder(folder, options, [&](const WalkEntry& entry) {
        if (entry.type == DT_DIR || entry.type == DT_LNK || !endsWith(entry.name, ".gguf")) return true;
        if (checked.size() <= entry.depth) checked.resize(entry.depth + 1);
        auto& [checkedFolder, cannotChange] = checked[entry.depth];
        if (checkedFolder != entry.folderPath || checkedFolder.empty()) {
            checkedFolder = entry.folderPath;
            cannotChange = unwritable(entry.folderFd, ".", entry.folderPath);
        }
        std::string full = entry.folderPath + "/" + entry.name;
        LocalModel model{replaceAll(full, rootPrefix, ""), kLMStudioSource,
                         static_cast<int64_t>(entry.status->st_size), std::move(full), false};
        markDeletable(model, cannotChange);
        models.push_back(std::move(model));
        return true;
    });
    return models;
}

}  // namespace tarnwick
