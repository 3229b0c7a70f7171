#include "models/ollama/OllamaRemoval.h"

#include <algorithm>
#include <map>
#include <set>

#include "models/ollama/OllamaManifestSizer.h"
#include "models/ollama/SharedBlobs.h"
#include "platform/PathText.h"
#include "platform/SmallFile.h"

namespace tarnwick {

namespace {

std::optional<std::vector<std::string>> blobsOf(const std::string& manifest) {
    auto text = readSmallRegularFile(manifest, OllamaManifestSizer::kMaximumManifestBytes);
    if (!text) return std::nullopt;
    return OllamaManifestSizer::blobNames(*text);
}

// `store` and every known store whose blobs folder is the same folder as its own (a link, a bind
// mount): their manifests all decide whether one of those blobs is still used.
std::vector<std::string> storesSharingBlobs(const std::string& store, const OllamaStores& known) {
    std::vector<std::string> folders{store};
    for (const auto& other : {known.userStore, known.serviceStore})
        if (!other.empty() && other != store) folders.push_back(other);
    for (const auto& group : groupsSharingBlobs(folders))
        if (std::find(group.begin(), group.end(), store) != group.end()) return group;
    return {store};
}

// Which blobs of the stores the manifests other than `except` refer to, each with those models'
// names; `unknown` receives what could not be read.
std::map<std::string, std::vector<std::string>> blobsInUse(const std::vector<std::string>& stores,
                                                           const std::string& except,
                                                           std::vector<std::string>& unknown) {
    std::map<std::string, std::vector<std::string>> users;
    std::vector<OllamaManifest> manifests;
    for (const auto& store : stores) {
        auto listed = listOllamaManifests(store + "/manifests", &unknown);
        manifests.insert(manifests.end(), listed.begin(), listed.end());
    }
    for (const auto& remaining : manifests) {
        if (remaining.path == except) continue;
        auto blobs = blobsOf(remaining.path);
        if (!blobs) {
            unknown.push_back(remaining.path + ": not a readable manifest");
            continue;
        }
        for (const auto& blob : *blobs) {
            auto& names = users[blob];
            if (std::find(names.begin(), names.end(), remaining.name) == names.end())
                names.push_back(remaining.name);
        }
    }
    return users;
}

}  // namespace

std::optional<std::string> ollamaStoreHoldingManifest(const std::string& manifest) {
    std::string folder = manifest;
    for (int level = 0; level < 4; ++level) folder = parentOf(folder);
    if (lastComponent(folder) != "manifests") return std::nullopt;
    std::string store = parentOf(folder);
    if (store == "/" || store == ".") return std::nullopt;
    return store;
}

OllamaRemoval decideOllamaRemoval(const std::string& manifest, const OllamaStores& stores,
                                  bool movesToTrash) {
    OllamaRemoval removal;
    // `ollama rm` acts on the store of whatever server OLLAMA_HOST names, not on the one listed.
    removal.throughOllama = !movesToTrash && stores.removesThroughOllama(manifest);
    removal.store = ollamaStoreHoldingManifest(manifest);
    if (!removal.store) {
        removal.kept = OllamaRemoval::BlobsKept::noStore;
        return removal;
    }
    // Read before anything goes: what the manifest refers to is what may become unused.
    std::optional<std::vector<std::string>> candidates = blobsOf(manifest);
    if (!candidates) {
        removal.kept = OllamaRemoval::BlobsKept::unreadableManifest;
        return removal;
    }
    auto users = blobsInUse(storesSharingBlobs(*removal.store, stores), manifest, removal.unknown);
    if (!removal.unknown.empty()) {
        removal.kept = OllamaRemoval::BlobsKept::unknownUse;
        return removal;
    }
    std::set<std::string> done;
    for (const auto& blob : *candidates) {
        if (!done.insert(blob).second) continue;
        std::string path = *removal.store + "/blobs/" + blob;
        auto user = users.find(blob);
        if (user == users.end()) {
            removal.unusedBlobs.push_back(std::move(path));
        } else {
            removal.sharedBlobs.push_back({std::move(path), user->second});
        }
    }
    return removal;
}

}  // namespace tarnwick
