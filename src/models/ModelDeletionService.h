#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "deletion/SafeDeletionEngine.h"
#include "models/ModelDiscovery.h"
#include "models/ModelStore.h"
#include "models/ollama/OllamaModelStore.h"
#include "process/CommandExecuting.h"

namespace tarnwick {

/// Removes one local model by the rules of its store (see `ModelStore`), never keeping
/// credentials; a source no store writes goes as its path, whole, through the deletion engine.
class ModelDeletionService {
public:
    static constexpr double kOllamaTimeout = OllamaModelStore::kOllamaTimeout;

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
    std::shared_ptr<const CommandExecuting> commands_;
    std::shared_ptr<const SafeDeletionEngine> deletion_;
    OllamaStores stores_;
};

}  // namespace tarnwick
