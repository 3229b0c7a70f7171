#pragma once

#include "models/FileModelStore.h"

namespace tarnwick {

/// llama.cpp's download cache ($LLAMA_CACHE, else llama.cpp in the cache folder): one model per
/// GGUF file that `-hf` fetched, with the files it keeps beside it.
class LlamaCppModelStore final : public FileModelStore {
public:
    [[nodiscard]] ModelStoreKind kind() const override { return ModelStoreKind::llamaCpp; }
    [[nodiscard]] const FileStoreLayout& layout() const override;
    [[nodiscard]] std::vector<std::string> folders(const ModelDiscovery& discovery) const override;
};

}  // namespace tarnwick
