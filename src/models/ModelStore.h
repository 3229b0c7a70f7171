#pragma once

#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "deletion/DeletionReport.h"
#include "deletion/SafeDeletionEngine.h"
#include "models/LocalModel.h"
#include "models/ModelStoreKind.h"
#include "models/ModelTimes.h"
#include "models/ReclaimFinding.h"
#include "models/ollama/OllamaStores.h"
#include "process/CommandExecuting.h"

namespace tarnwick {

class ModelDiscovery;
class WorkGroup;

struct ModelDeletionResult {
    bool succeeded = false;
    std::string message;
    DeletionReport deletionReport;

    bool operator==(const ModelDeletionResult&) const = default;
};

/// What a deletion of one model would do, decided as the run decides, nothing changed.
struct ModelDeletionPlan {
    /// What the run hands the deletion engine: the model's file or folder, or an Ollama model's
    /// manifest and the blobs no other manifest of its store refers to.
    std::vector<DeletionPlan> targets;
    /// Blobs the model refers to that stay because other models use them.
    struct SharedBlob {
        std::string path;
        ByteSizes size;
        /// The other models' names, as `ollama list` shows them.
        std::vector<std::string> usedBy;
    };
    std::vector<SharedBlob> shared;
    /// The outside program the run starts first ("ollama rm -- NAME"), if any.
    std::optional<std::string> command;
    /// Why blobs stay whose use is unknown, in the words the run's result uses.
    std::vector<std::string> notes;
};

/// What a removal works with: the outside programs, the deletion engine (its mode decides between
/// deleting and moving to the Trash) and where Ollama keeps models.
struct ModelRemovalTools {
    const CommandExecuting& commands;
    const SafeDeletionEngine& deletion;
    const OllamaStores& ollamaStores;
};

/// One place local model weights are kept: how its models are found, sized, planned, removed,
/// what its reclaim look proposes, and when a model was last used.
class ModelStore {
public:
    virtual ~ModelStore() = default;

    [[nodiscard]] virtual ModelStoreKind kind() const = 0;
    /// The store's models in the places `discovery` knows, sized when that is cheap (0 when not).
    [[nodiscard]] virtual std::vector<LocalModel> find(const ModelDiscovery& discovery) const = 0;
    /// Sizes this store's models of `models` that `find` left at 0, each a task of `group`, taking a
    /// size from `measured` (path to bytes) where it holds one; `models` must stay in place, unread,
    /// until the group was waited on. Nothing for a store whose `find` sizes.
    virtual void size(std::vector<LocalModel>& models, const std::map<std::string, int64_t>& measured,
                      WorkGroup& group) const;
    /// What `remove` would do, through the same decisions; sizes count each inode once across
    /// `ledger`. By default: the model's path, whole.
    [[nodiscard]] virtual ModelDeletionPlan plan(const LocalModel& model, const ModelRemovalTools& tools,
                                                 InodeLedger& ledger) const;
    /// Removes the model. By default: its path, whole, through the deletion engine.
    [[nodiscard]] virtual ModelDeletionResult remove(const LocalModel& model,
                                                     const ModelRemovalTools& tools) const;
    /// What the reclaim look proposes in this store (the duplicate search spans every store).
    [[nodiscard]] virtual std::vector<ReclaimKind> reclaimKinds() const = 0;
    /// When the model's files were last read and written, from a bounded look at them; none where
    /// that is unknown. Whether the mount records reads is the caller's to judge.
    [[nodiscard]] virtual ModelTimes lastUse(const LocalModel& model) const = 0;
};

/// The model's path, whole: what a store without rules of its own plans and removes.
[[nodiscard]] ModelDeletionPlan planWholeModel(const LocalModel& model, const ModelRemovalTools& tools,
                                               InodeLedger& ledger);
[[nodiscard]] ModelDeletionResult removeWholeModel(const LocalModel& model, const ModelRemovalTools& tools);

/// Every store, in the order the scan lists their models.
[[nodiscard]] const std::vector<const ModelStore*>& modelStores();
/// The store of that kind; none when no store of it is registered.
[[nodiscard]] const ModelStore* modelStore(ModelStoreKind kind);

}  // namespace tarnwick
