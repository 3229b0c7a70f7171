#include "controller/PruneRun.h"

#include "controller/ItemOperations.h"
#include "controller/TrashOperations.h"
#include "models/ModelDeletionService.h"
#include "models/ModelDiscovery.h"
#include "models/ReclaimCleaner.h"
#include "platform/ByteCount.h"
#include "platform/Text.h"
#include "platform/UserLocations.h"
#include "prune/ModelLastUse.h"
#include "prune/ModelsInUse.h"

namespace tarnwick {

namespace {

// Asks `ollama ps` the first time an Ollama model's use is looked at.
class UseLook {
public:
    UseLook(const CommandExecuting& commands, time_t now) : commands_(commands), now_(now) {}

    ModelUse operator()(const LocalModel& model) {
        if (model.store() == ModelStoreKind::ollama && !loaded_) loaded_ = ollamaLoadedModels(commands_);
        return modelUse(model, loaded_.value_or(LoadedModels{}), now_);
    }

private:
    const CommandExecuting& commands_;
    time_t now_;
    std::optional<LoadedModels> loaded_;
};

}  // namespace

PruneSelection choosePrune(const std::vector<LocalModel>& models, const std::vector<ReclaimFinding>& findings,
                           const std::vector<DockerImage>& images, const PrunePolicy& policy,
                           const CommandExecuting& commands, time_t now) {
    UseLook look(commands, now);
    return selectPrune({models, findings, images}, policy, std::ref(look), lastUseOf, now);
}

ResultAlert pruneOperation(const WorkerContext& context, const PendingConfirmation::Prune& chosen) {
    const OperationServices& services = *context.services;
    const PruneSelection& selection = chosen.selection;
    std::shared_ptr<TrashSession> trash;
    auto engine = operationEngine(context, chosen.moveToTrash, "Prune", trash);
    std::vector<std::string> removed, kept, failures;

    if (!selection.findings.empty()) {
        ReclaimStores stores =
            ModelDiscovery(expandPath, context.log).reclaimStores(services.hashLMStudioWeights);
        auto result = cleanReclaimable(selection.findings, stores, *engine, [&context] { return context.isCancelled(); });
        for (const auto& finding : result.removed) removed.push_back(finding.description);
        kept.insert(kept.end(), result.kept.begin(), result.kept.end());
        failures.insert(failures.end(), result.deletionReport.failures.begin(), result.deletionReport.failures.end());
    }
    UseLook look(*services.commandRunner, std::time(nullptr));
    ModelDeletionService models(services.commandRunner, engine);
    for (const auto& model : selection.models) {
        if (context.isCancelled()) {
            kept.push_back(model.name + ": kept, the prune was cancelled");
            continue;
        }
        ModelUse use = look(model);
        if (use.state != ModelUse::State::free) {
            kept.push_back(model.name + ": kept, " +
                           (use.state == ModelUse::State::inUse ? "in use: " : "its use is unknown: ") + use.reason);
            continue;
        }
        auto result = models.deleteModel(model.name, model.source, model.path);
        if (result.succeeded) {
            removed.push_back(model.name);
        } else {
            failures.push_back(result.message);
        }
    }
    for (const auto& image : selection.images) {
        if (context.isCancelled()) {
            kept.push_back(image.displayName() + ": kept, the prune was cancelled");
            continue;
        }
        ResultAlert result = removeImageOperation(context, image);
        if (result.outcome == ResultOutcome::complete) {
            removed.push_back(image.displayName());
        } else {
            failures.push_back(result.summary);
        }
    }
    for (const auto& line : removed) context.log("Removed: " + line);
    for (const auto& line : kept) context.log("Kept: " + line);
    for (const auto& line : failures) context.log("Failed: " + line);

    std::vector<std::string> lines{(chosen.moveToTrash ? "Moved " : "Removed ") + std::to_string(removed.size()) +
                                   " item(s)" + (chosen.moveToTrash ? " to the Trash." : ".")};
    lines.insert(lines.end(), kept.begin(), kept.end());
    std::string message = joinStrings(lines, "\n");
    context.log(lines.front());
    ResultAlert shown{chosen.moveToTrash ? "Moved to the Trash" : "Pruned", message, ResultOutcome::complete};
    if (!failures.empty()) {
        shown = {"Prune Failed", message, ResultOutcome::errors, kept, failures};
    } else if (!kept.empty()) {
        shown = {"Partly Pruned", message, ResultOutcome::dataRemaining, kept};
    }
    if (trash) closeTrashSession(context, *trash, shown);
    return shown;
}

}  // namespace tarnwick
