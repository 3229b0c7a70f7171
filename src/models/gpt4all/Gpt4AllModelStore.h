#pragma once

#include "models/FileModelStore.h"

namespace tarnwick {

/// GPT4All's model folder (nomic.ai/GPT4All in the data folder): one model per GGUF (older: ".bin") file.
class Gpt4AllModelStore final : public FileModelStore {
public:
    [[nodiscard]] ModelStoreKind kind() const override { return ModelStoreKind::gpt4All; }
    [[nodiscard]] const FileStoreLayout& layout() const override;
    [[nodiscard]] std::vector<std::string> folders(const ModelDiscovery& discovery) const override;
};

}  // namespace tarnwick
