#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "deletion/DeletionReport.h"
#include "deletion/SafeDeletionEngine.h"
#include "models/ModelDiscovery.h"
#include "models/ollama/OllamaRemoval.h"
#include "process/CommandExecuting.h"

namespace tarnwick {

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

/// Removes one local model, never keeping credentials. An Ollama model in the user's own store
/// goes through `ollama rm` (which asks the server that uses that store) and then its manifest;
/// one in another store, or when no server of that store can be asked, goes directly: its
/// manifest, then the blobs it referred to that no other manifest of the store refers to. Any
/// other model is deleted directly through the deletion engine. With an engine in trash mode an
/// Ollama model never goes through `ollama rm`, which cannot be undone, but always directly, so
/// its manifest and unused blobs move to the Trash; any other model moves as its folder.
class ModelDeletionService {
public:
    static constexpr double kOllamaTimeout = 30.0;

    /// `stores` decide how an Ollama model goes; by default this process's.
    ModelDeletionService(
        std::shared_ptr<const CommandExecuting> commands,
        std::shared_ptr<const SafeDeletionEngine> deletion = std::make_shared<SafeDeletionEngine>(),
        OllamaStores stores = OllamaStores::current())
        : commands_(std::move(commands)), deletion_(std::move(deletion)), stores_(std::move(stores)) {}

    /// `name`, `source` and `path` as discovery reported them.
    [[nodiscard]] ModelDeletionResult deleteModel(const std::string& name, const std::string& source,
                                                  const std::string& path) const;

    /// What `deleteModel` would do, through the same decisions; sizes count each inode once across
    /// `ledger`.
    [[nodiscard]] ModelDeletionPlan plan(const std::string& name, const std::string& source,
                                         const std::string& path, InodeLedger& ledger) const;

private:
    /// Removes an Ollama model from its store without the server, as `removal` decided: the
    /// manifest, then its blobs that nothing left in the store refers to.
    [[nodiscard]] ModelDeletionResult removeFromStore(const std::string& name, const std::string& manifest,
                                                      const OllamaRemoval& removal) const;

    std::shared_ptr<const CommandExecuting> commands_;
    std::shared_ptr<const SafeDeletionEngine> deletion_;
    OllamaStores stores_;
};

}  // namespace tarnwick
