#pragma once

#include "models/ModelStore.h"
#include "models/ollama/OllamaRemoval.h"

namespace tarnwick {

/// Ollama's stores. A model in the user's own store goes through `ollama rm` (which asks the
/// server that uses that store) and then its manifest; one in another store, or when no server of
/// that store can be asked, or when it moves to the Trash (`ollama rm` cannot be undone), goes
/// directly: its manifest, then the blobs no other manifest of the store refers to.
class OllamaModelStore final : public ModelStore {
public:
    static constexpr double kOllamaTimeout = 30.0;

    [[nodiscard]] ModelStoreKind kind() const override { return ModelStoreKind::ollama; }
    [[nodiscard]] std::vector<LocalModel> find(const ModelDiscovery& discovery) const override;
    [[nodiscard]] ModelDeletionPlan plan(const LocalModel& model, const ModelRemovalTools& tools,
                                         InodeLedger& ledger) const override;
    [[nodiscard]] ModelDeletionResult remove(const LocalModel& model,
                                             const ModelRemovalTools& tools) const override;
    [[nodiscard]] std::vector<ReclaimKind> reclaimKinds() const override;
    /// Last used when the newest of the blobs the manifest names was read; changed when the manifest
    /// was written.
    [[nodiscard]] ModelTimes lastUse(const LocalModel& model) const override;

private:
    /// Removes the model from its store without the server, as `removal` decided.
    [[nodiscard]] static ModelDeletionResult removeFromStore(const LocalModel& model,
                                                             const ModelRemovalTools& tools,
                                                             const OllamaRemoval& removal);
};

}  // namespace tarnwick
