#include "trash/StoreBlobs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "models/ollama/OllamaManifestSizer.h"
#include "platform/FolderOpening.h"
#include "platform/FolderWalk.h"
#include "platform/PathText.h"
#include "platform/SmallFile.h"

namespace tarnwick {

namespace {

// manifests/REGISTRY/NAMESPACE/MODEL/TAG, with room for registries that nest deeper.
constexpr size_t kMaximumManifestDepth = 8;

bool isBlobName(const std::string& name) {
    return name.size() == 7 + 64 && name.compare(0, 7, "sha256-") == 0 &&
           std::all_of(name.begin() + 7, name.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Adds the blobs every manifest below the open folder `fd` (at `path`) names; false, with
// `unreadable` the first part that could not be read, when one cannot be.
bool collect(int fd, const std::string& path, std::set<std::string>& blobs, std::string& unreadable) {
    FolderWalkOptions options;
    options.maxDepth = kMaximumManifestDepth;
    options.sameFileSystem = false;
    // A folder not read whole (unlistable, unopenable, too deep) may hold a manifest.
    options.leave = [&unreadable](const std::string& folder, size_t, bool whole) {
        if (!whole && unreadable.empty()) unreadable = folder;
    };
    auto outcome = walkFolderAt(fd, path, options, [&](const WalkEntry& entry) {
        if (entry.type == DT_DIR) return true;
        std::string inner = entry.folderPath + "/" + entry.name;
        auto named = blobsNamedBy(inner);
        if (!named) {
            if (unreadable.empty()) unreadable = std::move(inner);
            return false;
        }
        blobs.insert(named->begin(), named->end());
        return true;
    });
    if (outcome.complete) return true;
    if (unreadable.empty()) unreadable = path;
    return false;
}

}  // namespace

std::optional<std::string> ollamaStoreOfBlob(const std::string& path) {
    std::string folder = parentOf(path);
    if (!isBlobName(lastComponent(path)) || lastComponent(folder) != "blobs") return std::nullopt;
    return parentOf(folder);
}

std::optional<std::string> ollamaStoreOfManifest(const std::string& path) {
    size_t at = path.rfind("/manifests/");
    if (at == std::string::npos || at == 0) return std::nullopt;
    return path.substr(0, at);
}

std::optional<std::vector<std::string>> blobsNamedBy(const std::string& path) {
    auto store = ollamaStoreOfManifest(path);
    if (!store) return std::nullopt;
    auto text = readSmallRegularFile(path, OllamaManifestSizer::kMaximumManifestBytes);
    if (!text) return std::nullopt;
    auto names = OllamaManifestSizer::blobNames(*text);
    if (!names) return std::nullopt;
    std::vector<std::string> paths;
    for (const auto& name : *names) paths.push_back(*store + "/blobs/" + name);
    return paths;
}

std::optional<std::string> StoreBlobUse::reasonToKeep(const std::string& path) {
    auto store = ollamaStoreOfBlob(path);
    if (!store) return std::nullopt;
    auto found = stores_.find(*store);
    if (found == stores_.end()) {
        Named named;
        std::string manifests = *store + "/manifests";
        auto opened = openFolder(manifests, false);
        if (auto* fd = std::get_if<UniqueFd>(&opened)) {
            std::string unreadable;
            if (!collect(fd->get(), manifests, named.blobs, unreadable)) named.unreadable = unreadable;
        } else if (struct stat info; lstat(manifests.c_str(), &info) == 0 || errno != ENOENT) {
            named.unreadable = std::get<std::string>(opened);  // there, but not readable as a folder
        }
        found = stores_.emplace(*store, std::move(named)).first;
    }
    if (found->second.unreadable)
        return path + ": kept in the Trash: a manifest of its Ollama store cannot be read (" +
               *found->second.unreadable + "), so it may name this blob";
    if (found->second.blobs.count(path) > 0)
        return path +
               ": kept in the Trash: a model in its Ollama store needs it; restore the operation that "
               "moved it";
    return std::nullopt;
}

}  // namespace tarnwick
