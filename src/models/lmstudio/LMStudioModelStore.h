#pragma once

#include "models/ModelStore.h"

namespace tarnwick {

/// LM Studio's model folders: a model is one ".gguf" file, sized as it is found.
class LMStudioModelStore final : public ModelStore {
public:
    [[nodiscard]] ModelStoreKind kind() const override { return ModelStoreKind::lmStudio; }
    [[nodiscard]] std::vector<LocalModel> find(const ModelDiscovery& discovery) const override;
    [[nodiscard]] std::vector<ReclaimKind> reclaimKinds() const override;
    /// The file's own.
    [[nodiscard]] ModelTimes lastUse(const LocalModel& model) const override;
};

}  // namespace tarnwick
