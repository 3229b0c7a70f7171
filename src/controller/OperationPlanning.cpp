#include "controller/OperationPlanning.h"

#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <set>

#include "confirmation/ConfirmationCopy.h"
#include "confirmation/PlanRows.h"
#include "controller/ScanCollection.h"
#include "controller/SelfUninstallRun.h"
#include "controller/SharedData.h"
#include "controller/TrashOperations.h"
#include "docker/DockerImageRemovalService.h"
#include "docker/DockerScanner.h"
#include "docker/DockerSizes.h"
#include "models/ModelDeletionService.h"
#include "models/ModelDiscovery.h"
#include "models/ReclaimScan.h"
#include "platform/Overloaded.h"
#include "platform/Text.h"
#include "platform/UserLocations.h"
#include "trash/TrashRestore.h"

namespace tarnwick {

namespace {

std::string bytes(std::uint64_t count) { return planBytes(count); }

// What cannot go to the Trash stays; the plan says so where the run would leave it.
void noteTrashRefusals(const std::string& who, const DeletionPlan& target, OperationPlan& plan) {
    if (target.trashRefusal)
        plan.notes.push_back(
            {PlanNoteKind::staysOutOfTrash,
             who + ": " + *target.trashRefusal + "; it stays (run without the Trash to delete it)"});
}

void planApps(const WorkerContext& context, const PendingConfirmation::Apps& action,
              const std::vector<AppInfo>& scanned, PlanScope scope, InodeLedger& ledger,
              OperationPlan& plan) {
    const OperationServices& services = *context.services;
    ApplicationUninstallService::ProcessAliveChecker noProcesses = [](const ProcessMatch&) {
        return RunningCheck{};
    };
    ApplicationUninstallService service(planningEngine(context, action.moveToTrash), InstallationDetector(),
                                        scope == PlanScope::full ? services.processAliveChecker : noProcesses,
                                        services.commandRunner);
    std::set<std::string> removing;
    for (const auto& app : action.apps) removing.insert(app.name);
    for (const auto& app : action.apps) {
        auto shared = sharedDataKeepers(services.catalogue, app.name, scanned, removing);
        auto planned = service.plan(services.catalogue.rule(app.name), action.preserveCredentials, expandPath,
                                    shared, ledger);
        const std::string& who = app.displayName;
        if (planned.refusal) plan.refusals.push_back(who + ": " + *planned.refusal);
        for (const auto& command : planned.commands)
            plan.notes.push_back({PlanNoteKind::runsCommand, who + ": runs '" + command + "'"});
        for (const auto& [path, keeper] : planned.keptShared)
            plan.notes.push_back({PlanNoteKind::keptForOtherApplication,
                                  who + ": " + path + " (kept: also used by " + keeper + ")"});
        for (const auto& path : planned.needsAdministrator)
            plan.notes.push_back(
                {PlanNoteKind::needsAdministrator, who + ": " + path + " (needs administrator rights)"});
        for (const auto& [path, reason] : planned.leftToPackageManager)
            plan.notes.push_back(
                {PlanNoteKind::leftToPackageManager, who + ": " + path + " (" + reason + ")"});
        for (const auto& notice : planned.notices)
            plan.notes.push_back({PlanNoteKind::information, who + ": " + notice});
        for (const auto& target : planned.targets) {
            noteTrashRefusals(who, target, plan);
            plan.add(who, target);
        }
    }
}

void planModel(const WorkerContext& context, const LocalModel& model, bool moveToTrash, InodeLedger& ledger,
               OperationPlan& plan) {
    const OperationServices& services = *context.services;
    auto planned = ModelDeletionService(services.commandRunner, planningEngine(context, moveToTrash))
                       .plan(model.name, model.source, model.path, ledger);
    if (planned.command) plan.notes.push_back({PlanNoteKind::runsCommand, "Runs '" + *planned.command + "'"});
    for (const auto& note : planned.notes) plan.notes.push_back({PlanNoteKind::information, note});
    for (const auto& target : planned.targets) {
        noteTrashRefusals(model.name, target, plan);
        plan.add(model.name, target);
    }
    if (planned.shared.empty() || plan.targets.empty()) return;
    std::set<std::string> others;
    ByteSizes sharedSize;
    for (const auto& blob : planned.shared) {
        others.insert(blob.usedBy.begin(), blob.usedBy.end());
        sharedSize += blob.size;
        plan.targets.back().kept.push_back(
            {blob.path, blob.size, false, "shared with " + joinStrings(blob.usedBy, ", ")});
    }
    ByteSizes own;
    for (const auto& target : plan.targets) own += target.removed;
    ByteSizes whole = own;
    whole += sharedSize;
    plan.notes.push_back(
        {PlanNoteKind::sharedBytes,
         (moveToTrash ? "Moves " : "Frees ") + bytes(own.onDisk) + " of " + bytes(whole.onDisk) +
             (moveToTrash ? " to the Trash; " : "; ") + bytes(sharedSize.onDisk) + " is shared with " +
             joinStrings(std::vector<std::string>(others.begin(), others.end()), ", ") + "."});
}

// A Docker object as Docker reports it now: its ID and the state the removal depends on.
std::optional<DockerAvailability::Available> dockerNow(const WorkerContext& context) {
    const OperationServices& services = *context.services;
    auto now = DockerScanner(services.commandRunner, services.dockerLocator).scan();
    if (auto* available = std::get_if<DockerAvailability::Available>(&now.value)) return *available;
    return std::nullopt;
}

void planContainer(const WorkerContext& context, const DockerContainer& container, PlanScope scope,
                   OperationPlan& plan) {
    std::string identity = container.id + "|" + (container.isRunning() ? "running" : "stopped");
    std::optional<int64_t> written = container.sizeBytes;
    if (scope == PlanScope::full) {
        identity = "gone";
        if (auto now = dockerNow(context)) {
            for (const auto& listed : now->containers) {
                if (listed.id != container.id) continue;
                identity = listed.id + "|" + (listed.isRunning() ? "running" : "stopped");
                written = listed.sizeBytes;
            }
        }
    }
    if (container.isRunning())
        plan.notes.push_back({PlanNoteKind::information, "Stops the running container first."});
    // What it wrote on top of its image is what its removal frees.
    const auto freed = static_cast<std::uint64_t>(written.value_or(0));
    plan.targets.push_back(
        {container.name, container.name, "container", identity, {freed, freed, 1}, {}, {}, true});
}

void planImage(const WorkerContext& context, const DockerImage& image, PlanScope scope, OperationPlan& plan) {
    auto identityOf = [](const DockerImage& listed) {
        return listed.imageID + "|" + std::to_string(static_cast<int>(listed.usage));
    };
    std::string identity = identityOf(image);
    DockerImage current = image;
    if (scope == PlanScope::full) {
        identity = "gone";
        if (auto now = dockerNow(context)) {
            for (const auto& listed : now->images) {
                if (listed.imageID != image.imageID) continue;
                identity = identityOf(listed);
                current.usage = listed.usage;
                current.uniqueBytes = listed.uniqueBytes;
                current.sharedBytes = listed.sharedBytes;
                current.sizeExact = listed.sizeExact;
            }
        }
    }
    // Its layers no other image shares are what its removal frees.
    const auto freed = static_cast<std::uint64_t>(current.uniqueBytes.value_or(0));
    PlanTarget target{
        image.displayName(), image.shortID(), "image", identity, {freed, freed, 1}, {}, {}, true};
    // The run refuses it before asking Docker: nothing goes.
    target.refusal = DockerImageRemovalService::refusal(current);
    if (target.refusal) {
        target.removed = {};
        target.removedWhole = false;
    } else if (!current.uniqueBytes) {
        plan.notes.push_back({PlanNoteKind::sharedBytes, "Images can share layers: the size " + image.size +
                                                             " shown by Docker is not all reclaimable."});
    } else if (current.sharedBytes.value_or(0) > 0) {
        plan.notes.push_back({PlanNoteKind::sharedBytes, "Frees " + current.uniqueSizeText() + " of " +
                                                             image.size + "; " +
                                                             dockerSizeText(*current.sharedBytes, false) +
                                                             " is shared with other images."});
    }
    plan.targets.push_back(std::move(target));
}

// The findings still as they were, checked against the stores as they are now, each path as the
// engine would remove it; a finding that changed is left out and said.
void planReclaim(const WorkerContext& context, const PendingConfirmation::Reclaim& action,
                 InodeLedger& ledger, OperationPlan& plan) {
    const OperationServices& services = *context.services;
    ReclaimStores stores =
        ModelDiscovery(expandPath, [](const std::string&) {}).reclaimStores(services.hashLMStudioWeights);
    stores.saveDigests = services.saveGgufDigests;
    auto engine = planningEngine(context, action.moveToTrash);
    std::vector<std::string> changed;
    auto verified = stillReclaimable(action.findings, scanReclaimable(stores), changed);
    for (const auto& note : changed) plan.notes.push_back({PlanNoteKind::information, note});
    for (const auto& finding : verified) {
        for (const auto& copy : finding.copies) {
            if (copy.kept || copy.models.empty()) continue;
            plan.notes.push_back({PlanNoteKind::information, "Removes " + copy.store + " model(s) " +
                                                                 joinStrings(copy.models, ", ") +
                                                                 " whole: the same weights stay elsewhere."});
        }
        for (const auto& path : finding.paths)
            plan.add(finding.description, engine->planItem(path, false, {}, false, ledger));
    }
}

// Each piece as its own action plans it, on one ledger, so that an inode counts once; then the
// policy's notes.
void planPrune(const WorkerContext& context, const PendingConfirmation::Prune& action, PlanScope scope,
               InodeLedger& ledger, OperationPlan& plan) {
    const PruneSelection& selection = action.selection;
    if (!selection.findings.empty())
        planReclaim(context, {selection.findings, action.moveToTrash}, ledger, plan);
    for (const auto& model : selection.models) {
        OperationPlan piece;
        planModel(context, model, action.moveToTrash, ledger, piece);
        plan.targets.insert(plan.targets.end(), piece.targets.begin(), piece.targets.end());
        plan.notes.insert(plan.notes.end(), piece.notes.begin(), piece.notes.end());
    }
    for (const auto& image : selection.images) planImage(context, image, scope, plan);
    if (!selection.images.empty() && action.moveToTrash)
        plan.notes.push_back({PlanNoteKind::information, ConfirmationCopy::dockerIsPermanent()});
    for (const auto& note : selection.notes) plan.notes.push_back({PlanNoteKind::information, note});
}

}  // namespace

OperationPlan planOperation(const WorkerContext& context, const PendingConfirmation& action,
                            const std::vector<AppInfo>& scanned, const SelfLocation& self, PlanScope scope) {
    auto ledger = std::make_shared<InodeLedger>();
    OperationPlan plan;
    std::visit(
        Overloaded{
            [&](const PendingConfirmation::Apps& a) {
                plan.preserveCredentials = a.preserveCredentials;
                plan.moveToTrash = a.moveToTrash;
                planApps(context, a, scanned, scope, *ledger, plan);
            },
            [&](const PendingConfirmation::Model& m) {
                plan.preserveCredentials = false;
                plan.moveToTrash = m.moveToTrash;
                planModel(context, m.model, m.moveToTrash, *ledger, plan);
            },
            [&](const PendingConfirmation::Container& c) {
                plan.preserveCredentials = false;
                planContainer(context, c.container, scope, plan);
                if (c.trashRequested)
                    plan.notes.push_back({PlanNoteKind::information, ConfirmationCopy::dockerIsPermanent()});
            },
            [&](const PendingConfirmation::Image& i) {
                plan.preserveCredentials = false;
                planImage(context, i.image, scope, plan);
                if (i.trashRequested)
                    plan.notes.push_back({PlanNoteKind::information, ConfirmationCopy::dockerIsPermanent()});
            },
            [&](const PendingConfirmation::TrashEmpty& t) {
                plan.preserveCredentials = false;
                const auto& engine = *context.services->deletionEngine;
                for (const auto& entry :
                     trashEntriesToEmpty(userTrashJournal(), t.olderThanDays, std::time(nullptr)))
                    plan.add("Trash", engine.planItem(entry.trashPath(), false, {}, false, *ledger));
            },
            [&](const PendingConfirmation::SelfUninstall&) {
                plan.preserveCredentials = false;
                const auto& engine = *context.services->deletionEngine;
                auto paths = selfUninstallPaths(context, self.bundle, self.executable, self.home);
                // The run refuses: there is nothing of its own to remove here.
                if (paths.empty())
                    plan.refusals.push_back(
                        "Nothing to remove from here: no installed copy, or one its package "
                        "manager owns.");
                for (const auto& path : paths)
                    plan.add("Tarnwick", engine.planItem(path, false, {}, false, *ledger));
            },
            [&](const PendingConfirmation::Reclaim& r) {
                plan.preserveCredentials = false;
                plan.moveToTrash = r.moveToTrash;
                planReclaim(context, r, *ledger, plan);
            },
            [&](const PendingConfirmation::Prune& p) {
                plan.preserveCredentials = false;
                plan.moveToTrash = p.moveToTrash;
                planPrune(context, p, scope, *ledger, plan);
            },
        },
        action.action);
    std::uint64_t removedOnDisk = ledger->removedOnDisk();
    plan.total(ledger);
    // Moved, not deleted: the space comes back only when the Trash is emptied.
    if (plan.moveToTrash) plan.freedOnDisk = 0;
    if (!plan.moveToTrash && removedOnDisk > plan.freedOnDisk &&
        std::holds_alternative<PendingConfirmation::Apps>(action.action)) {
        plan.notes.push_back(
            {PlanNoteKind::sharedBytes, "Frees " + bytes(plan.freedOnDisk) + " of " + bytes(removedOnDisk) +
                                            "; " + bytes(removedOnDisk - plan.freedOnDisk) +
                                            " is shared with files that stay (hard links)."});
    }
    return plan;
}

OperationPlan planAfterRun(const WorkerContext& context, const PendingConfirmation& action,
                           const OperationPlan& before, const std::vector<AppInfo>& scanned,
                           const SelfLocation& self) {
    if (std::holds_alternative<PendingConfirmation::Apps>(action.action))
        return planOperation(context, action, scanned, self, PlanScope::filesystem);
    // Found again where they were: a blob named by a manifest that is gone is not found through it.
    auto ledger = std::make_shared<InodeLedger>();
    OperationPlan after;
    after.preserveCredentials = before.preserveCredentials;
    after.moveToTrash = before.moveToTrash;
    const auto& engine = *context.services->deletionEngine;
    for (const auto& target : before.targets) {
        if (target.kind == "container" || target.kind == "image") continue;
        after.add(target.owner, engine.planItem(target.path, false, {}, false, *ledger));
    }
    after.total(ledger);
    return after;
}

bool stillAsPlanned(const WorkerContext& context, const PendingConfirmation& bound,
                    const std::vector<AppInfo>& scanned, const SelfLocation& self) {
    if (!bound.plan) return false;
    const OperationPlan& shown = *bound.plan;
    auto services = std::make_shared<OperationServices>(*context.services);
    services->deletionEngine =
        std::make_shared<const SafeDeletionEngine>(context.services->deletionEngine->lookingAtTargetsOnly());
    WorkerContext looking = context;
    looking.services = std::move(services);
    OperationPlan now = planOperation(looking, bound, scanned, self);
    if (shown.preserveCredentials != now.preserveCredentials || shown.targets.size() != now.targets.size())
        return false;
    for (size_t i = 0; i < shown.targets.size(); ++i) {
        const PlanTarget& mine = shown.targets[i];
        const PlanTarget& theirs = now.targets[i];
        if (mine.path != theirs.path || mine.identity != theirs.identity || mine.owner != theirs.owner)
            return false;
    }
    // A credential gone from where the plan kept it may have been renamed into what goes.
    for (const auto& credential : shown.keptCredentials()) {
        struct stat info;
        if (lstat(credential.c_str(), &info) != 0) return false;
    }
    return true;
}

MeasuredRun countedRun(const OperationPlan& before, const RunTally& tally) {
    MeasuredRun run;
    run.bytesFreed = tally.freedOnDisk();
    run.itemsRemoved = tally.removedItems();
    auto gone = tally.foundGone();
    auto asked = tally.asked();
    for (const auto& target : before.targets) {
        if (target.kind == "missing" || !target.planned) continue;
        // Removed by an outside program the run started, before or instead of the engine.
        struct stat info;
        bool outside =
            gone.count(target.path) > 0 ||
            (asked.count(target.path) == 0 && lstat(target.path.c_str(), &info) != 0 && errno == ENOENT);
        if (!outside) continue;
        run.itemsRemoved += target.removed.items;
        run.bytesFreed += target.removed.onDisk;
    }
    for (const auto& target : before.targets)
        run.kept.insert(run.kept.end(), target.kept.begin(), target.kept.end());
    return run;
}

MeasuredRun measuredRun(const OperationPlan& before, const OperationPlan& after) {
    MeasuredRun run;
    if (before.ledger && after.ledger) {
        // What went to the Trash still takes its space there.
        if (before.moveToTrash) {
            run.bytesMoved = before.ledger->takenSince(*after.ledger);
        } else {
            run.bytesFreed = before.ledger->freedSince(*after.ledger);
        }
    }
    if (before.removed.items > after.removed.items)
        run.itemsRemoved = before.removed.items - after.removed.items;
    run.itemsLeft = after.removed.items;
    for (const auto& target : after.targets)
        run.kept.insert(run.kept.end(), target.kept.begin(), target.kept.end());
    return run;
}

std::string freedLine(const MeasuredRun& run, bool movedToTrash) {
    if (movedToTrash)
        return "Moved " + bytes(run.bytesMoved) +
               " to the Trash; the disk gets the space back when the Trash is emptied.";
    return "Freed " + bytes(run.bytesFreed) + " on disk.";
}

ResultOutcome plannedOutcome(const PendingConfirmation& planned) {
    if (!planned.plan) return ResultOutcome::complete;
    const OperationPlan& plan = *planned.plan;
    if (!plan.refusals.empty() || !plan.failures().empty()) return ResultOutcome::errors;
    bool keeps = false;
    for (const auto& target : plan.targets) {
        bool docker = target.kind == "container" || target.kind == "image";
        if (target.refusal || (docker && target.identity == "gone")) return ResultOutcome::errors;
        keeps = keeps || !target.kept.empty();
    }
    // Shared blobs a model deletion leaves are no data of the deleted model.
    bool apps = std::holds_alternative<PendingConfirmation::Apps>(planned.action);
    if (apps) {
        for (const auto& note : plan.notes)
            keeps = keeps || note.kind == PlanNoteKind::needsAdministrator ||
                    note.kind == PlanNoteKind::leftToPackageManager;
    }
    bool leavesData = apps || std::holds_alternative<PendingConfirmation::Reclaim>(planned.action);
    return leavesData && keeps ? ResultOutcome::dataRemaining : ResultOutcome::complete;
}

PendingConfirmation withPlan(PendingConfirmation action, OperationPlan plan) {
    if (auto* apps = std::get_if<PendingConfirmation::Apps>(&action.action)) {
        std::vector<std::string> notes;
        for (const auto& note : plan.notes) {
            // The confirmation text names what stays for another reason than the Shield.
            if (note.kind == PlanNoteKind::keptForOtherApplication ||
                note.kind == PlanNoteKind::needsAdministrator ||
                note.kind == PlanNoteKind::leftToPackageManager || note.kind == PlanNoteKind::staysOutOfTrash)
                notes.push_back(note.text);
        }
        apps->notes = std::move(notes);
    }
    action.plan = std::move(plan);
    return action;
}

}  // namespace tarnwick
