#include "models/ModelStore.h"
#include "models/gpt4all/Gpt4AllModelStore.h"
#include "models/huggingface/HuggingFaceModelStore.h"
#include "models/jan/JanModelStore.h"
#include "models/llamacpp/LlamaCppModelStore.h"
#include "models/lmstudio/LMStudioModelStore.h"
#include "models/ollama/OllamaModelStore.h"
#include "models/torchhub/TorchHubModelStore.h"
#include "models/whisper/WhisperModelStore.h"
#include "models/xet/XetCacheStore.h"

namespace tarnwick {

const std::vector<const ModelStore*>& modelStores() {
    // One line per store, in the order the scan lists their models.
    static const OllamaModelStore ollama;
    static const HuggingFaceModelStore huggingFace;
    static const LMStudioModelStore lmStudio;
    static const LlamaCppModelStore llamaCpp;
    static const Gpt4AllModelStore gpt4All;
    static const JanModelStore jan;
    static const TorchHubModelStore torchHub;
    static const WhisperModelStore whisper;
    static const XetCacheStore xetCache;
    static const std::vector<const ModelStore*> stores{&ollama, &huggingFace, &lmStudio, &llamaCpp, &gpt4All,
                                                       &jan,    &torchHub,    &whisper,  &xetCache};
    return stores;
}

const ModelStore* modelStore(ModelStoreKind kind) {
    for (const ModelStore* store : modelStores())
        if (store->kind() == kind) return store;
    return nullptr;
}

}  // namespace tarnwick
