#pragma once

#include "models/ModelStore.h"

namespace tarnwick {

/// The HuggingFace hub cache: a model or dataset is its repository folder, sized by walking it.
class HuggingFaceModelStore final : public ModelStore {
public:
    /// The most blobs `lastUse` looks at.
    static constexpr size_t kMaximumBlobsLooked = 4096;

    [[nodiscard]] ModelStoreKind kind() const override { return ModelStoreKind::huggingFace; }
    [[nodiscard]] std::vector<LocalModel> find(const ModelDiscovery& discovery) const override;
    void size(std::vector<LocalModel>& models, const std::map<std::string, int64_t>& measured,
              WorkGroup& group) const override;
    [[nodiscard]] std::vector<ReclaimKind> reclaimKinds() const override;
    /// The newest times among the repository's blobs (what its snapshots link to), the first
    /// `kMaximumBlobsLooked`, as `hf cache ls` reads them.
    [[nodiscard]] ModelTimes lastUse(const LocalModel& model) const override;
};

}  // namespace tarnwick
