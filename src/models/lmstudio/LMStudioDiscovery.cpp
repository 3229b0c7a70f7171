#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>

#include "models/ModelDiscovery.h"
#include "models/StoreFolders.h"
#include "platform/DirectoryEntries.h"
#include "platform/FolderChain.h"
#include "platform/PathText.h"
#include "platform/SmallFile.h"
#include "platform/Text.h"
#include "platform/UniqueFd.h"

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

// A GGUF search folder: its listing, how far the search got in it, its path's length, and
// whether its entries may be removed (worked out at its first find).
struct GgufListing {
    std::vector<DirectoryEntry> entries;
    size_t next = 0;
    size_t pathLength = 0;
    bool writabilityKnown = false;
    std::optional<std::string> cannotChange;
};

// Lists an open folder and enters it; a folder that cannot be listed is skipped.
bool enterListed(FolderChain<GgufListing>& chain, UniqueFd folder, size_t pathLength) {
    GgufListing listing{{}, 0, pathLength, false, std::nullopt};
    // What could be read before a failure part-way still counts, as with readdir.
    if (readDirectoryEntries(folder.get(), listing.entries) != 0 && listing.entries.empty()) return false;
    return chain.enter(std::move(folder), std::move(listing));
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
    UniqueFd start(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!start.valid()) return models;
    // The current folder's path, grown on the way down and cut on the way up; only a find copies it.
    std::string path = folder;
    FolderChain<GgufListing> chain;
    if (!enterListed(chain, std::move(start), path.size())) return models;
    const std::string rootPrefix = rootFolder + "/";
    while (!chain.empty()) {
        GgufListing& here = chain.current();
        if (here.next == here.entries.size()) {
            chain.leave();
            if (!chain.empty()) path.resize(chain.current().pathLength);
            continue;
        }
        const DirectoryEntry& entry = here.entries[here.next++];
        if (entry.type == DT_LNK) continue;
        bool named = endsWith(entry.name, ".gguf");
        if (entry.type == DT_REG && !named) continue;  // cannot be a model: spared the stat
        struct stat info;
        if (fstatat(chain.currentFd(), entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISLNK(info.st_mode)) continue;
        if (S_ISDIR(info.st_mode)) {
            UniqueFd child(openat(chain.currentFd(), entry.name.c_str(), kOpenFolder));
            if (!child.valid()) continue;
            size_t length = path.size();
            path.append("/").append(entry.name);
            if (!enterListed(chain, std::move(child), path.size())) path.resize(length);
            continue;
        }
        if (!named) continue;
        if (!here.writabilityKnown) {
            // Through the descriptor: the folder's path may be longer than the system takes.
            here.cannotChange = unwritable(chain.currentFd(), ".", path);
            here.writabilityKnown = true;
        }
        std::string full = path + "/" + entry.name;
        LocalModel model{replaceAll(full, rootPrefix, ""), kLMStudioSource,
                         static_cast<int64_t>(info.st_size), std::move(full), false};
        markDeletable(model, here.cannotChange);
        models.push_back(std::move(model));
    }
    return models;
}

}  // namespace tarnwick
