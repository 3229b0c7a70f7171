#include "models/whisper/WhisperModelStore.h"

#include "models/ModelDiscovery.h"

namespace tarnwick {

const FileStoreLayout& WhisperModelStore::layout() const {
    // whisper.load_model saves each model it knows under its URL's file name, and no other file.
    static const FileStoreLayout shape{
        kWhisperSource,
        {".pt"},
        {},
        {},
        {},
        false,
        std::nullopt,
        {"tiny.en.pt", "tiny.pt", "base.en.pt", "base.pt", "small.en.pt", "small.pt", "medium.en.pt",
         "medium.pt", "large-v1.pt", "large-v2.pt", "large-v3.pt", "large-v3-turbo.pt"}};
    return shape;
}

std::vector<std::string> WhisperModelStore::folders(const ModelDiscovery& discovery) const {
    return {discovery.locations().whisperCache};
}

}  // namespace tarnwick
