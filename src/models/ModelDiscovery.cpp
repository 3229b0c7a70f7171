#include "models/ModelDiscovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <optional>

#include "models/FolderSize.h"
#include "models/OllamaManifestSizer.h"
#include "platform/DirectoryEntries.h"
#include "platform/FolderChain.h"
#include "platform/Text.h"
#include "platform/UniqueFd.h"

namespace tarnwick {

namespace {

bool itemExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// A shallow listing in the order the system returns it, hidden entries included.
std::optional<std::vector<std::string>> listFolder(const std::string& path) {
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return std::nullopt;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(std::move(name));
    }
    closedir(dir);
    return names;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
    return text;
}

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

constexpr int kOpenFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// A folder of the GGUF search: its listing, how far the search got in it, its path's length.
struct GgufListing {
    std::vector<DirectoryEntry> entries;
    size_t next = 0;
    size_t pathLength = 0;
};

// Lists an open folder and enters it; a folder that cannot be listed is skipped.
bool enterListed(FolderChain<GgufListing>& chain, UniqueFd folder, size_t pathLength) {
    GgufListing listing{{}, 0, pathLength};
    // What could be read before a failure part-way still counts, as with readdir.
    if (readDirectoryEntries(folder.get(), listing.entries) != 0 && listing.entries.empty()) return false;
    return chain.enter(std::move(folder), std::move(listing));
}

}  // namespace

std::vector<LocalModel> ModelDiscovery::scanOllamaModels() const {
    std::vector<LocalModel> models;
    std::string root = expandPath_(kOllamaRoot);
    if (!itemExists(root)) return models;
    log_("Scanning Ollama models...");
    auto names = listFolder(root);
    if (!names) return models;
    for (const auto& model : *names) {
        auto tags = listFolder(root + "/" + model);
        if (!tags) continue;
        for (const auto& tag : *tags) {
            std::string manifest = root + "/" + model + "/" + tag;
            int64_t size = OllamaManifestSizer::size(manifest).value_or(0);
            models.push_back({model + ":" + tag, kOllamaSource, size, manifest, false});
        }
    }
    return models;
}

std::string ModelDiscovery::huggingFaceName(const std::string& folderName) {
    return replaceAll(replaceAll(folderName, "models--", ""), "--", "/");
}

std::vector<LocalModel> ModelDiscovery::scanHuggingFaceModels() const {
    std::vector<LocalModel> models;
    std::string root = expandPath_(kHuggingFaceRoot);
    if (!itemExists(root)) return models;
    log_("Scanning HuggingFace models...");
    auto names = listFolder(root);
    if (!names) return models;
    for (const auto& entry : *names) {
        if (!startsWith(entry, "models--")) continue;
        std::string path = root + "/" + entry;
        models.push_back({huggingFaceName(entry), kHuggingFaceSource, getFolderSize(path), path, false});
    }
    return models;
}

std::vector<LocalModel> ModelDiscovery::scanLMStudioModels() const {
    std::vector<LocalModel> models;
    for (const char* location : kLMStudioRoots) {
        std::string root = expandPath_(location);
        if (!itemExists(root)) continue;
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
        std::string full = path + "/" + entry.name;
        models.push_back({replaceAll(full, rootPrefix, ""), kLMStudioSource, static_cast<int64_t>(info.st_size),
                          std::move(full), false});
    }
    return models;
}

}  // namespace tarnwick
