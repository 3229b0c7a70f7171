#include "models/jan/JanModelStore.h"

#include "models/ModelDiscovery.h"

namespace tarnwick {

const FileStoreLayout& JanModelStore::layout() const {
    static const FileStoreLayout shape{kJanSource, {".gguf"}, {}, {}, {}, true};
    return shape;
}

std::vector<std::string> JanModelStore::folders(const ModelDiscovery& discovery) const {
    // Jan's data folder, with its llama.cpp engine's models and the older engines' ones; older
    // releases kept it in ~/jan or the config folder.
    const std::string data = discovery.locations().dataHome + "/Jan/data";
    return {data + "/llamacpp/models", data + "/models",
            discovery.locations().configHome + "/Jan/data/models",
            discovery.locations().home + "/jan/models"};
}

}  // namespace tarnwick
