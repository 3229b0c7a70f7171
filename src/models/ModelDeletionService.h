#pragma once

#include <memory>
#include <string>

#include "deletion/DeletionReport.h"
#include "deletion/SafeDeletionEngine.h"
#include "process/CommandExecuting.h"

namespace tarnwick {

struct ModelDeletionResult {
    bool succeeded = false;
    std::string message;
    DeletionReport deletionReport;

    bool operator==(const ModelDeletionResult&) const = default;
};

/// Removes one local model: an Ollama model through `ollama rm` and then its manifest, any other
/// directly through the deletion engine, never keeping credentials.
class ModelDeletionService {
public:
    static constexpr double kOllamaTimeout = 30.0;

    ModelDeletionService(std::shared_ptr<const CommandExecuting> commands,
                         std::shared_ptr<const SafeDeletionEngine> deletion = std::make_shared<SafeDeletionEngine>())
        : commands_(std::move(commands)), deletion_(std::move(deletion)) {}

    /// `name`, `source` and `path` as discovery reported them.
    [[nodiscard]] ModelDeletionResult deleteModel(const std::string& name, const std::string& source,
                                                  const std::string& path) const;

private:
    std::shared_ptr<const CommandExecuting> commands_;
    std::shared_ptr<const SafeDeletionEngine> deletion_;
};

}  // namespace tarnwick
