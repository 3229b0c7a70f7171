#include "models/whisper/WhisperModelStore.h"

#include "models/ModelDiscovery.h"

namespace tarnwick {

const FileStoreLayout& WhisperModelStore::layout() const {
    static const FileStoreLayout shape{kWhisperSource, {".pt"}, {}, {}, {}};
    return shape;
}

std::vector<std::string> WhisperModelStore::folders(const ModelDiscovery& discovery) const {
    return {discovery.locations().whisperCache};
}

}  // namespace tarnwick
