#include "controller/UninstallerViewModel.h"

#include <cassert>
#include <map>

#include "controller/SelfUninstallRun.h"
#include "docker/DockerExecutableLocator.h"
#include "platform/HomeDirectory.h"
#include "platform/MainBundle.h"
#include "platform/TimeOfDay.h"
#include "process/ShellCommandRunner.h"

namespace tarnwick {

namespace {

std::shared_ptr<const OperationServices> servicesFrom(UninstallerViewModel::Configuration& configuration) {
    auto services = std::make_shared<OperationServices>();
    services->catalogue = std::move(configuration.catalogue);
    services->commandRunner = configuration.commandRunner ? std::move(configuration.commandRunner)
                                                          : std::make_shared<ShellCommandRunner>();
    services->deletionEngine = configuration.deletionEngine ? std::move(configuration.deletionEngine)
                                                            : std::make_shared<SafeDeletionEngine>();
    services->dockerLocator = configuration.dockerLocator ? std::move(configuration.dockerLocator)
                                                          : std::make_shared<DockerExecutableLocator>();
    services->processAliveChecker =
        configuration.processAliveChecker
            ? std::move(configuration.processAliveChecker)
            : ApplicationUninstallService::liveProcessAliveChecker(services->commandRunner);
    services->hashLMStudioWeights = configuration.hashLMStudioWeights;
    services->saveGgufDigests = configuration.saveGgufDigests;
    return services;
}

}  // namespace

std::shared_ptr<UninstallerViewModel> UninstallerViewModel::create(std::shared_ptr<MainQueue> mainQueue,
                                                                   Configuration configuration) {
    bool autoScan = configuration.autoScan;
    std::shared_ptr<UninstallerViewModel> controller(
        new UninstallerViewModel(std::move(mainQueue), std::move(configuration)));
    if (autoScan) controller->scanSystem();
    return controller;
}

UninstallerViewModel::UninstallerViewModel(std::shared_ptr<MainQueue> mainQueue, Configuration configuration)
    : mainQueue_(std::move(mainQueue)),
      services_(servicesFrom(configuration)),
      bundleLocation_(std::move(configuration.bundleLocation)),
      executableLocation_(std::move(configuration.executableLocation)),
      forgetWindowFrames_(std::move(configuration.forgetWindowFrames)),
      exitProcess_(std::move(configuration.exitProcess)) {
    if (!bundleLocation_) bundleLocation_ = mainBundlePath;
    if (!executableLocation_) executableLocation_ = mainExecutablePath;
    canSelfUninstall_ = selfUninstallAvailable(bundleLocation_(), executableLocation_());
    if (!forgetWindowFrames_) forgetWindowFrames_ = [] {};
    setupAppsList();
}

UninstallerViewModel::~UninstallerViewModel() {
    closing_->store(true);
    if (cancellationToken_) cancellationToken_->cancel();
    // The operation queue, destroyed next, waits for the running step to reach that point.
}

void UninstallerViewModel::assertOnMainThread() const {
    assert(std::this_thread::get_id() == mainThread_ && "published state is written on the main thread only");
}

WorkerContext UninstallerViewModel::workerContext() {
    WorkerContext context;
    context.services = services_;
    context.cancellation = cancellationToken_;
    context.closing = closing_;
    context.log = [mainQueue = mainQueue_, weak = weak_from_this()](const std::string& message) {
        mainQueue->post([weak, line = "[" + currentTimeOfDay() + "] " + message] {
            auto self = weak.lock();
            if (!self) return;
            self->logs_.push_back(line);
            self->notify(Published::logs);
        });
    };
    context.progress = [mainQueue = mainQueue_, weak = weak_from_this()](const std::string& description) {
        mainQueue->post([weak, description] {
            auto self = weak.lock();
            if (self && self->isBusy_)
                self->publish(self->operationDescription_, description, Published::operationDescription);
        });
    };
    return context;
}

void UninstallerViewModel::setupAppsList() {
    publish(apps_, services_->catalogue.appsList(), Published::apps);
}

void UninstallerViewModel::addObserver(Observer observer) { observers_.push_back(std::move(observer)); }

void UninstallerViewModel::notify(Published which) {
    for (const auto& observer : observers_) observer(which);
}

void UninstallerViewModel::log(const std::string& message) { workerContext().log(message); }

bool UninstallerViewModel::beginOperation(const std::string& description, bool scanning, bool cancellable) {
    if (isBusy_) {
        log("Ignored request while another operation is running: " + operationDescription_);
        return false;
    }
    publish(isBusy_, true, Published::isBusy);
    publish(isScanning_, scanning, Published::isScanning);
    isCancelling_ = false;
    publish(canCancelOperation_, cancellable, Published::canCancelOperation);
    publish(operationDescription_, description, Published::operationDescription);
    cancellationToken_ = std::make_shared<CancellableOperation>();
    return true;
}

void UninstallerViewModel::endOperation() {
    publish(isScanning_, false, Published::isScanning);
    publish(isBusy_, false, Published::isBusy);
    isCancelling_ = false;
    publish(canCancelOperation_, false, Published::canCancelOperation);
    publish(operationDescription_, std::string(), Published::operationDescription);
}

void UninstallerViewModel::cancelOperation() {
    if (!isBusy_ || isCancelling_) return;
    if (cancellationToken_) cancellationToken_->cancel();
    // Told at once: the running step may take a while to reach its next cancellation point.
    isCancelling_ = true;
    publish(canCancelOperation_, false, Published::canCancelOperation);
    publish(operationDescription_, std::string("Cancelling\u2026"), Published::operationDescription);
    log("Cancellation requested by user.");
}

void UninstallerViewModel::scanSystem() {
    if (!beginOperation("Scanning system", true, false)) return;
    log("Starting system scan for applications, models, and containers...");
    // The rows show as soon as they are known; the sizes and the Docker inventory follow.
    ScanListed listed = [mainQueue = mainQueue_, weak = weak_from_this()](const ScanSnapshot& found) {
        mainQueue->post([weak, found] {
            if (auto self = weak.lock()) self->publishLists(found);
        });
    };
    run([apps = apps_, listed](const WorkerContext& context) { return collectScan(context, apps, listed); },
        [](UninstallerViewModel& self, ScanSnapshot snapshot) { self.publishScan(snapshot, std::nullopt); });
}

void UninstallerViewModel::runWithRescan(std::function<ResultAlert(const WorkerContext&)> work,
                                         bool resultOnFailureOnly) {
    struct Outcome {
        ResultAlert alert;
        std::optional<ScanSnapshot> scan;
        std::optional<PendingConfirmation> changed;
    };
    std::optional<PendingConfirmation> bound = std::move(binding_);
    binding_.reset();
    SelfLocation self = bound ? selfLocation() : SelfLocation{};
    run(
        [work = std::move(work), apps = apps_, bound = std::move(bound), self](const WorkerContext& context) {
            Outcome outcome;
            std::optional<OperationPlan> before;
            if (bound && stillAsPlanned(context, *bound, apps, self)) {
                before = *bound->plan;
            } else if (bound) {
                // Looked at whole only when the quick look saw a change, or there was no plan.
                before = planOperation(context, *bound, apps, self);
                if (bound->plan && !bound->plan->sameSelection(*before)) {
                    outcome.changed = withPlan(PendingConfirmation{bound->action}, std::move(*before));
                    return outcome;
                }
            }
            bool measurable = before && before->ledger && !before->ledger->empty();
            WorkerContext working = context;
            if (before) working.planned = std::make_shared<const PlannedTargets>(before->plannedTargets());
            if (measurable && !before->moveToTrash) {
                // What the run's engine counted as it removed: no second look at the tree.
                working.tally = std::make_shared<RunTally>();
                working.measureRun = [&] { return countedRun(*before, *working.tally); };
            } else if (measurable) {
                // Moved: what the plan right before the run met and a plan right after no longer meets.
                working.measureRun = [&] {
                    return measuredRun(*before, planAfterRun(context, *bound, *before, apps, self));
                };
            }
            outcome.alert = work(working);
            if (measurable) {
                if (!outcome.alert.measured) outcome.alert.measured = working.measureRun();
                std::string line = freedLine(*outcome.alert.measured, movesToTrash(*bound));
                context.log(line);
                // Under an uninstall's first line, which names no one; else where the summary ends.
                std::string& summary = outcome.alert.summary;
                bool apps = std::holds_alternative<PendingConfirmation::Apps>(bound->action);
                size_t end = apps ? summary.find('\n') : std::string::npos;
                summary.insert(end == std::string::npos ? summary.size() : end, "\n" + line);
            }
            if (context.isCancelled() && !context.isClosing())
                outcome.alert = cancelledResult(std::move(outcome.alert));
            if (!context.isClosing()) {
                // After a planned run only what it acted on is walked again; else everything.
                std::vector<std::string> touched;
                if (before) {
                    for (const auto& target : before->targets) touched.push_back(target.path);
                }
                outcome.scan = collectScan(context, apps, {}, before ? &touched : nullptr);
            }
            return outcome;
        },
        [resultOnFailureOnly](UninstallerViewModel& self, Outcome outcome) {
            if (outcome.changed) {
                self.deselectAfterRun_.clear();
                return self.selectionChanged(std::move(*outcome.changed));
            }
            outcome.alert.routine = resultOnFailureOnly && outcome.alert.outcome == ResultOutcome::complete;
            if (outcome.scan) self.publishScan(*outcome.scan, std::optional(outcome.alert));
        });
}

void UninstallerViewModel::selectionChanged(PendingConfirmation replanned) {
    replanned.selectionChanged = true;
    endOperation();
    log("The selection changed since the code was shown");
    publish(replannedConfirmation_, std::optional<PendingConfirmation>(std::move(replanned)),
            Published::replannedConfirmation);
}

std::optional<PendingConfirmation> UninstallerViewModel::takeReplannedConfirmation() {
    assertOnMainThread();
    auto taken = std::move(replannedConfirmation_);
    replannedConfirmation_.reset();
    return taken;
}

SelfLocation UninstallerViewModel::selfLocation() const {
    return {bundleLocation_(), executableLocation_(), homeDirectory()};
}

void UninstallerViewModel::planConfirmation(PendingConfirmation action,
                                            std::function<void(PendingConfirmation)> ready) {
    run(
        [action = std::move(action), apps = apps_,
         self = selfLocation()](const WorkerContext& context) mutable {
            OperationPlan plan = planOperation(context, action, apps, self);
            return withPlan(std::move(action), std::move(plan));
        },
        [ready = std::move(ready)](UninstallerViewModel&, PendingConfirmation planned) {
            ready(std::move(planned));
        });
}

size_t UninstallerViewModel::publishLists(const ScanSnapshot& snapshot) {
    std::map<std::string, bool> selectedOnScreen;
    for (const auto& app : apps_) selectedOnScreen[app.name] = app.isSelected;
    // What an uninstall was given is dealt with, whatever it left: a second run needs a new choice.
    for (const auto& name : deselectAfterRun_) selectedOnScreen[name] = false;

    std::vector<AppInfo> apps = snapshot.apps;
    size_t detected = 0;
    for (auto& app : apps) {
        auto onScreen = selectedOnScreen.find(app.name);
        app.isSelected = app.isDetected && onScreen != selectedOnScreen.end() && onScreen->second;
        if (app.isDetected) ++detected;
    }
    publish(apps_, std::move(apps), Published::apps);
    publish(localModels_, snapshot.models, Published::localModels);
    return detected;
}

void UninstallerViewModel::publishScan(const ScanSnapshot& snapshot,
                                       const std::optional<ResultAlert>& alert) {
    size_t detected = publishLists(snapshot);
    deselectAfterRun_.clear();
    publish(reclaimable_, snapshot.reclaimable, Published::reclaimable);

    std::vector<DockerContainer> containers;
    std::vector<DockerImage> images;
    std::optional<std::string> warning;
    bool installed = false, running = false;
    std::string status;
    if (const auto* available = std::get_if<DockerAvailability::Available>(&snapshot.docker.value)) {
        containers = available->containers;
        images = available->images;
        warning = available->imageWarning;
        installed = running = true;
        status = "Docker is available on connection '" + available->connection.displayName + "'.";
        if (available->connectionNote) status += " " + *available->connectionNote;
    } else if (const auto* down =
                   std::get_if<DockerAvailability::DaemonUnavailable>(&snapshot.docker.value)) {
        installed = true;
        status = "Docker is installed, but its daemon is unavailable: " + down->message;
    } else {
        status = "Docker CLI is not installed or is not available in PATH.";
    }
    size_t containerCount = containers.size(), imageCount = images.size();
    publish(containers_, std::move(containers), Published::containers);
    publish(dockerImages_, std::move(images), Published::dockerImages);
    publish(dockerImageWarning_, std::move(warning), Published::dockerImageWarning);
    publish(isDockerInstalled_, installed, Published::isDockerInstalled);
    publish(dockerDaemonRunning_, running, Published::dockerDaemonRunning);
    publish(dockerStatusMessage_, std::move(status), Published::dockerStatusMessage);

    auto counted = [](size_t count, const std::string& noun) {
        return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
    };
    log("Scan completed: " + counted(static_cast<size_t>(detected), "application") + ", " +
        counted(localModels_.size(), "model") + ", " +
        counted(static_cast<size_t>(containerCount), "Docker container") + ", and " +
        counted(static_cast<size_t>(imageCount), "Docker image") + ".");
    endOperation();
    if (alert) publishAlert(*alert);
}

void UninstallerViewModel::publishAlert(const ResultAlert& alert) {
    publish(restorableOperation_, alert.trashOperation, Published::restorableOperation);
    publish(resultAlert_, std::optional<ResultAlert>(alert), Published::resultAlert);
}

void UninstallerViewModel::setAppSelected(const std::string& name, bool selected) {
    auto apps = apps_;
    for (auto& app : apps) {
        if (app.name == name) app.isSelected = selected;
    }
    publish(apps_, std::move(apps), Published::apps);
}

void UninstallerViewModel::setPreserveCredentials(bool preserve) {
    publish(preserveCredentials_, preserve, Published::preserveCredentials);
}

void UninstallerViewModel::setMoveToTrash(bool moveToTrash) {
    publish(moveToTrash_, moveToTrash, Published::moveToTrash);
}

void UninstallerViewModel::clearLogs() { publish(logs_, std::vector<std::string>(), Published::logs); }

void UninstallerViewModel::dismissResultAlert() {
    publish(resultAlert_, std::optional<ResultAlert>(), Published::resultAlert);
}

}  // namespace tarnwick
