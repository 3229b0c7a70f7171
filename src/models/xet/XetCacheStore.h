#pragma once

#include "models/ModelStore.h"

namespace tarnwick {

/// HuggingFace's Xet chunk cache ($HF_XET_CACHE, else xet in the HF home): pieces of files the
/// hub's Xet client fetched, which no model owns. It holds no models; the reclaim look proposes it.
class XetCacheStore final : public ModelStore {
public:
    [[nodiscard]] ModelStoreKind kind() const override { return ModelStoreKind::xetCache; }
    [[nodiscard]] std::vector<LocalModel> find(const ModelDiscovery&) const override { return {}; }
    [[nodiscard]] std::vector<ReclaimKind> reclaimKinds() const override {
        return {ReclaimKind::huggingFaceXetCache};
    }
    [[nodiscard]] ModelTimes lastUse(const LocalModel&) const override { return {}; }
};

}  // namespace tarnwick
