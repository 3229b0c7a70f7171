#pragma once

#include "models/FileModelStore.h"

namespace tarnwick {

/// PyTorch hub's checkpoints ($TORCH_HOME, else torch in the cache folder, then hub/checkpoints):
/// one model per checkpoint file.
class TorchHubModelStore final : public FileModelStore {
public:
    [[nodiscard]] ModelStoreKind kind() const override { return ModelStoreKind::torchHub; }
    [[nodiscard]] const FileStoreLayout& layout() const override;
    [[nodiscard]] std::vector<std::string> folders(const ModelDiscovery& discovery) const override;
};

}  // namespace tarnwick
