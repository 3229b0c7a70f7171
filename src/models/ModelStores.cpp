#include "models/ModelStore.h"
#include "models/huggingface/HuggingFaceModelStore.h"
#include "models/lmstudio/LMStudioModelStore.h"
#include "models/ollama/OllamaModelStore.h"

namespace tarnwick {

const std::vector<const ModelStore*>& modelStores() {
    // One line per store, in the order the scan lists their models.
    static const OllamaModelStore ollama;
    static const HuggingFaceModelStore huggingFace;
    static const LMStudioModelStore lmStudio;
    static const std::vector<const ModelStore*> stores{&ollama, &huggingFace, &lmStudio};
    return stores;
}

const ModelStore* modelStore(ModelStoreKind kind) {
    for (const ModelStore* store : modelStores())
        if (store->kind() == kind) return store;
    return nullptr;
}

}  // namespace tarnwick
