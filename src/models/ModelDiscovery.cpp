#include "models/ModelDiscovery.h"

#include <fcntl.h>
#include <unistd.h>

#include <iterator>
#include <utility>

#include "models/FileModelStore.h"
#include "models/ModelStore.h"
#include "models/StoreFolders.h"

namespace tarnwick {

ModelDiscovery::ModelDiscovery(PathExpander expandPath, Logger log)
    : ModelDiscovery(std::move(expandPath), std::move(log), UserLocations::current(), childSearchPath()) {}

ModelDiscovery::ModelDiscovery(PathExpander expandPath, Logger log, UserLocations locations,
                               std::vector<std::string> searchPath)
    : expandPath_(std::move(expandPath)),
      log_(std::move(log)),
      locations_(std::move(locations)),
      searchPath_(std::move(searchPath)) {}

std::vector<LocalModel> ModelDiscovery::findModels() const {
    std::vector<LocalModel> models;
    const AccessTimeRecording recording = AccessTimeRecording::current();
    for (const ModelStore* store : modelStores()) {
        auto found = store->find(*this);
        for (auto& model : found) {
            ModelTimes times = store->lastUse(model);
            model.lastUsed = recording.recordsAccess(model.path) ? times.lastUsed : std::nullopt;
            model.lastChanged = times.lastChanged;
        }
        models.insert(models.end(), std::make_move_iterator(found.begin()),
                      std::make_move_iterator(found.end()));
    }
    return models;
}

void ModelDiscovery::sizeFolderModels(std::vector<LocalModel>& models, WorkGroup& group) {
    sizeFolderModels(models, {}, group);
}

void ModelDiscovery::sizeFolderModels(std::vector<LocalModel>& models,
                                      const std::map<std::string, int64_t>& measured, WorkGroup& group) {
    for (const ModelStore* store : modelStores()) store->size(models, measured, group);
}

ReclaimStores ModelDiscovery::reclaimStores(bool hashLMStudio) const {
    ReclaimStores stores;
    OllamaStores ollama = OllamaStores::locate(expandPath_, locations_, searchPath_);
    if (!ollama.userStore.empty()) stores.ollamaStores.push_back(ollama.userStore);
    // As the listing does: a service store closed to this user is passed over.
    const std::string serviceManifests = ollama.serviceStore + "/manifests";
    if (!ollama.serviceStore.empty() &&
        faccessat(AT_FDCWD, serviceManifests.c_str(), R_OK | X_OK, AT_EACCESS) == 0) {
        stores.ollamaStores.push_back(ollama.serviceStore);
    }
    stores.huggingFaceHub =
        resolvedFolder(expandedUserFolder(locations_.huggingFaceHubCache, locations_.home, expandPath_))
            .value_or("");
    stores.lmStudioRoots = lmStudioRoots();
    stores.huggingFaceXetCache =
        resolvedFolder(expandedUserFolder(locations_.huggingFaceXetCache, locations_.home, expandPath_))
            .value_or("");
    for (const ModelStore* store : modelStores()) {
        const auto* files = dynamic_cast<const FileModelStore*>(store);
        if (!files || !files->layout().partialsKind) continue;
        for (const auto& folder : files->resolvedFolders(*this)) {
            stores.downloadFolders.push_back({*files->layout().partialsKind, folder,
                                              files->layout().partialPrefixes,
                                              files->layout().partialSuffixes});
        }
    }
    stores.hashLMStudio = hashLMStudio;
    stores.digestCacheFile =
        expandedUserFolder(locations_.cacheHome, locations_.home, expandPath_) + "/tarnwick/gguf-digests";
    return stores;
}

}  // namespace tarnwick
