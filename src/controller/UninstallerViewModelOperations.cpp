// The destructive operations of the controller: application uninstall, model deletion, container
// stop and removal, image removal and self-uninstall. Each starts here on the main thread; its work
// lives in the worker functions it names.
#include "controller/ApplicationUninstallRun.h"
#include "controller/ItemOperations.h"
#include "controller/PruneRun.h"
#include "controller/ReclaimRun.h"
#include "controller/SelfUninstallRun.h"
#include "controller/TrashOperations.h"
#include "controller/UninstallerViewModel.h"
#include "platform/HomeDirectory.h"
#include "platform/Text.h"
#include "trash/TrashRestore.h"

namespace tarnwick {

void UninstallerViewModel::uninstallAppsFromConfirmation(const std::vector<AppInfo>& apps,
                                                         bool preserveCredentials, bool moveToTrash) {
    if (!beginOperation("Uninstalling " + std::to_string(apps.size()) + " application(s)", false, true))
        return;
    log("=== Starting Application Uninstallation ===");
    deselectAfterRun_.clear();
    for (const auto& app : apps) deselectAfterRun_.push_back(app.name);
    startUninstall(apps, preserveCredentials, moveToTrash);
}

void UninstallerViewModel::startUninstall(const std::vector<AppInfo>& apps, bool preserveCredentials,
                                          bool moveToTrash) {
    runWithRescan([apps, preserveCredentials, moveToTrash, scanned = apps_](const WorkerContext& context) {
        return uninstallApplications(context, apps, preserveCredentials, scanned, moveToTrash);
    });
}

void UninstallerViewModel::runSingleItemOperation(const std::string& description,
                                                  const std::string& startLine,
                                                  std::function<ResultAlert(const WorkerContext&)> work,
                                                  bool resultOnFailureOnly) {
    if (!beginOperation(description, false, false)) return;
    log(startLine);
    runWithRescan(std::move(work), resultOnFailureOnly);
}

void UninstallerViewModel::deleteModel(const LocalModel& model, bool moveToTrash) {
    runSingleItemOperation((moveToTrash ? "Moving to the Trash: " : "Deleting ") + model.name,
                           (moveToTrash ? "Moving local model to the Trash: " : "Deleting local model: ") +
                               model.name + " (" + model.source + ")",
                           [model, moveToTrash](const WorkerContext& context) {
                               return deleteModelOperation(context, model, moveToTrash);
                           });
}

void UninstallerViewModel::restoreFromTrash(const std::string& selector) {
    runSingleItemOperation(
        "Restoring from the Trash",
        "Restoring from the Trash" + (selector.empty() ? std::string() : ": " + selector),
        [selector](const WorkerContext& context) { return restoreOperation(context, selector); });
}

void UninstallerViewModel::emptyTrash(std::optional<int> olderThanDays) {
    runSingleItemOperation("Emptying Tarnwick's Trash entries",
                           "Deleting Tarnwick's entries from the Trash...",
                           [olderThanDays](const WorkerContext& context) {
                               return emptyTrashOperation(context, olderThanDays);
                           });
}

PendingConfirmation UninstallerViewModel::trashEmptyConfirmation(std::optional<int> olderThanDays) {
    auto entries = trashEntriesToEmpty(userTrashJournal(), olderThanDays, std::time(nullptr));
    PendingConfirmation::TrashEmpty empty{static_cast<int>(entries.size()), 0, olderThanDays};
    for (const auto& entry : entries) empty.bytes += entry.size;
    return {empty};
}

PendingConfirmation UninstallerViewModel::modelConfirmation(const LocalModel& model, bool moveToTrash) const {
    return {PendingConfirmation::Model{model, moveToTrash}};
}

void UninstallerViewModel::stopContainer(const DockerContainer& container) {
    runSingleItemOperation(
        "Stopping " + container.name,
        "Stopping Docker container: " + container.name + " (" + container.id + ")...",
        [container](const WorkerContext& context) { return stopContainerOperation(context, container); },
        true);
}

void UninstallerViewModel::removeContainer(const DockerContainer& container) {
    runSingleItemOperation(
        "Removing " + container.name,
        "Removing Docker container: " + container.name + " (" + container.id + ")...",
        [container](const WorkerContext& context) { return removeContainerOperation(context, container); });
}

void UninstallerViewModel::removeDockerImage(const DockerImage& image) {
    runSingleItemOperation(
        "Removing Docker image " + image.shortID(),
        "Removing Docker image: " + image.displayName() + " (" + image.imageID + ") from " +
            image.connection.displayName + "...",
        [image](const WorkerContext& context) { return removeImageOperation(context, image); });
}

void UninstallerViewModel::performSelfUninstall() {
    if (!beginOperation("Uninstalling Tarnwick", false, false)) return;
    forgetWindowFrames_();
    std::string bundle = bundleLocation_();
    std::string executable = executableLocation_();
    std::string home = homeDirectory();
    log("Removing Tarnwick bundle and owned application data...");
    struct Outcome {
        SelfUninstallResult result;
        std::optional<PendingConfirmation> changed;
    };
    std::optional<PendingConfirmation> bound = std::move(binding_);
    binding_.reset();
    run(
        [bundle, executable, home, bound = std::move(bound), apps = apps_](const WorkerContext& context) {
            WorkerContext confirmed = context;
            if (bound && bound->plan) {
                OperationPlan now = planOperation(context, *bound, apps, {bundle, executable, home});
                if (!bound->plan->sameSelection(now))
                    return Outcome{{}, withPlan(PendingConfirmation{bound->action}, std::move(now))};
                confirmed.planned = std::make_shared<const PlannedTargets>(now.plannedTargets());
            }
            return Outcome{selfUninstall(confirmed, bundle, executable, home), std::nullopt};
        },
        [](UninstallerViewModel& self, Outcome outcome) {
            if (outcome.changed) return self.selectionChanged(std::move(*outcome.changed));
            const SelfUninstallResult& result = outcome.result;
            if (result.succeeded()) {
                // Published for a front end that prints it before the process ends.
                std::string removed = "Removed: " + joinStrings(result.removedPaths, ", ");
                self.publishAlert({"Tarnwick Uninstalled", removed, ResultOutcome::complete});
                if (self.exitProcess_) return self.exitProcess_(0);
                return self.endOperation();
            }
            std::vector<std::string> lines = result.failures;
            if (!result.removedPaths.empty()) {
                lines.push_back("Removed before failure: " + joinStrings(result.removedPaths, ", "));
            }
            if (!result.remainingPaths.empty()) {
                lines.push_back("Still present: " + joinStrings(result.remainingPaths, ", "));
            }
            std::string text = joinStrings(lines, "\n");
            self.publish(self.isBusy_, false, Published::isBusy);
            self.publish(self.operationDescription_, std::string(), Published::operationDescription);
            self.publishAlert({"Self-Uninstall Failed", text, ResultOutcome::errors});
            self.log("Self-uninstall failed: " + text);
        });
}

void UninstallerViewModel::reclaimSpace(const std::vector<ReclaimFinding>& findings, bool moveToTrash) {
    runSingleItemOperation(
        moveToTrash ? "Moving unused model data to the Trash" : "Reclaiming space",
        (moveToTrash ? "=== Moving unused model data to the Trash: " : "=== Reclaiming space: ") +
            std::to_string(findings.size()) + " proposed removal(s) ===",
        [findings, moveToTrash](const WorkerContext& context) {
            return reclaimOperation(context, findings, moveToTrash);
        });
}

PendingConfirmation UninstallerViewModel::reclaimConfirmation(const std::vector<ReclaimKind>& kinds,
                                                              bool moveToTrash) const {
    return {PendingConfirmation::Reclaim{reclaimable_.ofKinds(kinds), moveToTrash}};
}

void UninstallerViewModel::prune(const PendingConfirmation::Prune& chosen) {
    const PruneSelection& selection = chosen.selection;
    runSingleItemOperation(
        chosen.moveToTrash ? "Moving what the prune chose to the Trash" : "Pruning",
        "=== Pruning: " + std::to_string(selection.findings.size()) + " unused item(s), " +
            std::to_string(selection.models.size()) + " model(s), " +
            std::to_string(selection.images.size()) + " image(s) ===",
        [chosen](const WorkerContext& context) { return pruneOperation(context, chosen); });
}

PendingConfirmation UninstallerViewModel::pruneConfirmation(const PrunePolicy& policy,
                                                            bool moveToTrash) const {
    return {PendingConfirmation::Prune{
        choosePrune(localModels_, reclaimable_.findings, dockerImages_, policy, *services_->commandRunner),
        policy, moveToTrash}};
}

PendingConfirmation UninstallerViewModel::uninstallConfirmation(const std::vector<AppInfo>& apps,
                                                                bool preserveCredentials,
                                                                bool moveToTrash) const {
    // Its notes come with its plan.
    return {PendingConfirmation::Apps{apps, preserveCredentials, {}, moveToTrash}};
}

void UninstallerViewModel::perform(const PendingConfirmation& confirmed) {
    // Taken by the operation the visit starts, on this same turn; left over when it did not start.
    binding_ = confirmed;
    struct Action {
        UninstallerViewModel& c;
        void operator()(const PendingConfirmation::Apps& a) {
            c.uninstallAppsFromConfirmation(a.apps, a.preserveCredentials, a.moveToTrash);
        }
        void operator()(const PendingConfirmation::Model& m) { c.deleteModel(m.model, m.moveToTrash); }
        void operator()(const PendingConfirmation::Container& k) { c.removeContainer(k.container); }
        void operator()(const PendingConfirmation::Image& i) { c.removeDockerImage(i.image); }
        void operator()(const PendingConfirmation::SelfUninstall&) { c.performSelfUninstall(); }
        void operator()(const PendingConfirmation::TrashEmpty& t) { c.emptyTrash(t.olderThanDays); }
        void operator()(const PendingConfirmation::Reclaim& r) { c.reclaimSpace(r.findings, r.moveToTrash); }
        void operator()(const PendingConfirmation::Prune& p) { c.prune(p); }
    };
    std::visit(Action{*this}, confirmed.action);
    binding_.reset();
}

}  // namespace tarnwick
