#include "models/ModelDeletionService.h"

#include "platform/Text.h"

namespace tarnwick {

namespace {
std::string joined(const std::vector<std::string>& parts) { return joinStrings(parts, "; "); }
}  // namespace

ModelDeletionResult ModelDeletionService::deleteModel(const std::string& name, const std::string& source,
                                                      const std::string& path) const {
    if (source != "Ollama") {
        DeletionReport report = deletion_->deleteItem(path, false, {}, false);
        if (report.failures.empty()) return {true, "Removed model " + name + ".", report};
        return {false, "Could not remove " + name + ": " + joined(report.failures), report};
    }
    // The name comes from a folder listing: "--" ends the options so it can never be read as one.
    CommandResult run = commands_->run("/usr/bin/env", {"ollama", "rm", "--", name}, kOllamaTimeout);
    if (!run.succeeded()) return {false, "Ollama could not remove " + name + ": " + run.diagnostic(), {}};
    DeletionReport report = deletion_->deleteItem(path, false, {}, false);
    if (report.failures.empty()) return {true, "Removed " + name + " from Ollama.", report};
    return {false, "Ollama removed " + name + ", but manifest cleanup failed: " + joined(report.failures), report};
}

}  // namespace tarnwick
