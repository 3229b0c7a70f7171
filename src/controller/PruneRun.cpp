#include "controller/PruneRun.h"

#include <map>

#include "controller/ItemOperations.h"
#include "controller/TrashOperations.h"
#include "models/ModelDeletionService.h"
#include "models/ModelDiscovery.h"
#include "models/ReclaimCleaner.h"
#include "platform/ByteCount.h"
#include "platform/Text.h"
#include "platform/UserLocations.h"
#include "platform/WorkPool.h"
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
    /// Whether `ollama ps` was asked; asks it now when `models` holds an Ollama model.
    void askOllamaFor(const std::vector<const LocalModel*>& models) {
        for (const auto* model : models) {
            if (model->store() == ModelStoreKind::ollama && !loaded_) loaded_ = ollamaLoadedModels(commands_);
        }
    }
    /// The answer for `model` without asking Ollama (call askOllamaFor first): safe on any thread.
    [[nodiscard]] ModelUse knownUse(const LocalModel& model) const {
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
    // Each model's last use, read on the pool: the stores' looks are independent.
    std::map<const LocalModel*, std::optional<time_t>> used;
    for (const auto& model : models) used[&model];
    {
        WorkGroup group;
        for (auto& entry : used) {
            auto* slot = &entry;
            group.submit([slot] { slot->second = lastUseOf(*slot->first); });
        }
        group.wait();
    }
    auto lastUse = [&used](const LocalModel& model) { return used.at(&model); };
    // The selection asks about use lazily, one model after another; the looks themselves (a walk of
    // the model's files each) run on the pool, a round for the models the last round's answers
    // reach, until a round reaches none new.
    UseLook look(commands, now);
    std::map<const LocalModel*, ModelUse> known;
    while (true) {
        std::vector<const LocalModel*> asked;
        auto answer = [&](const LocalModel& model) {
            auto found = known.find(&model);
            if (found != known.end()) return found->second;
            asked.push_back(&model);
            return ModelUse{ModelUse::State::free, ""};
        };
        PruneSelection selection = selectPrune({models, findings, images}, policy, answer, lastUse, now);
        if (asked.empty()) return selection;
        look.askOllamaFor(asked);
        std::vector<ModelUse> answers(asked.size());
        {
            WorkGroup group;
            for (size_t i = 0; i < asked.size(); ++i)
                group.submit([&, i] { answers[i] = look.knownUse(*asked[i]); });
            group.wait();
        }
        for (size_t i = 0; i < asked.size(); ++i) known[asked[i]] = answers[i];
    }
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
        auto result = cleanReclaimable(selection.findings, stores, *engine,
                                       [&context] { return context.isCancelled(); });
        for (const auto& finding : result.removed) removed.push_back(finding.description);
        kept.insert(kept.end(), result.kept.begin(), result.kept.end());
        failures.insert(failures.end(), result.deletionReport.failures.begin(),
                        result.deletionReport.failures.end());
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
                           (use.state == ModelUse::State::inUse ? "in use: " : "its use is unknown: ") +
                           use.reason);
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

    std::vector<std::string> lines{(chosen.moveToTrash ? "Moved " : "Removed ") +
                                   std::to_string(removed.size()) + " item(s)" +
                                   (chosen.moveToTrash ? " to the Trash." : ".")};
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
