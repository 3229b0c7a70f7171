#pragma once

#include "models/FileModelStore.h"

namespace tarnwick {

/// Jan's model folders: a model is the folder named by its id that holds its GGUF files and
/// its settings ("model.yml"), removed whole.
class JanModelStore final : public FileModelStore {
public:
    [[nodiscard]] ModelStoreKind kind() const override { return ModelStoreKind::jan; }
    [[nodiscard]] const FileStoreLayout& layout() const override;
    [[nodiscard]] std::vector<std::string> folders(const ModelDiscovery& discovery) const override;
};

}  // namespace tarnwick
