#include "models/huggingface/HuggingFaceModelStore.h"

#include <fcntl.h>

#include "models/ModelDiscovery.h"
#include "models/StoreFolders.h"
#include "platform/DirectoryEntries.h"
#include "platform/FolderSize.h"
#include "platform/UniqueFd.h"
#include "platform/WorkPool.h"

namespace tarnwick {

std::vector<LocalModel> HuggingFaceModelStore::find(const ModelDiscovery& discovery) const {
    return discovery.listHuggingFaceModels();
}

void HuggingFaceModelStore::size(std::vector<LocalModel>& models,
                                 const std::map<std::string, int64_t>& measured, WorkGroup& group) const {
    for (auto& model : models) {
        if (model.store() != ModelStoreKind::huggingFace) continue;
        auto size = measured.find(model.path);
        if (size != measured.end()) {
            model.sizeBytes = size->second;
            continue;
        }
        group.submit([&model] { model.sizeBytes = getFolderSize(model.path); });
    }
}

std::vector<ReclaimKind> HuggingFaceModelStore::reclaimKinds() const {
    return {ReclaimKind::huggingFaceRevisions, ReclaimKind::huggingFaceIncomplete,
            ReclaimKind::huggingFaceLocks, ReclaimKind::huggingFaceEmpty};
}

ModelTimes HuggingFaceModelStore::lastUse(const LocalModel& model) const {
    const std::string blobs = model.path + "/blobs";
    UniqueFd folder(open(blobs.c_str(), kOpenFolder));
    if (!folder.valid()) return {};
    std::vector<DirectoryEntry> entries;
    (void)readDirectoryEntries(folder.get(), entries);  // what could be read still counts
    if (entries.size() > kMaximumBlobsLooked) entries.resize(kMaximumBlobsLooked);
    std::vector<std::string> paths;
    paths.reserve(entries.size());
    for (const auto& entry : entries) paths.push_back(blobs + "/" + entry.name);
    return newestTimes(paths);
}

}  // namespace tarnwick
