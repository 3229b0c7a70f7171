#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "catalogue/ApplicationCatalogue.h"
#include "controller/CancellableOperation.h"
#include "controller/ResultAlert.h"
#include "controller/ScanCollectionSizes.h"
#include "deletion/SafeDeletionEngine.h"
#include "docker/DockerExecutableLocating.h"
#include "process/CommandExecuting.h"
#include "uninstall/ApplicationUninstallService.h"

namespace tarnwick {

/// The long-lived collaborators every operation shares; built once, never changed.
struct OperationServices {
    ApplicationCatalogue catalogue;
    std::shared_ptr<const CommandExecuting> commandRunner;
    std::shared_ptr<const SafeDeletionEngine> deletionEngine;
    std::shared_ptr<const DockerExecutableLocating> dockerLocator;
    ApplicationUninstallService::ProcessAliveChecker processAliveChecker;
    /// The scan hashes LM Studio's GGUF files to find the same weights in other stores.
    bool hashLMStudioWeights = false;
    /// The scans keep those digests for the next run; off for a dry run, which writes nothing.
    bool saveGgufDigests = true;
    /// What the last scan measured, for a rescan that walks only where things changed.
    std::shared_ptr<LastScanSizes> lastScanSizes = std::make_shared<LastScanSizes>();
};

/// What work on the worker gets, by value: the services, the operation's cancellation token and
/// ways to talk to the main thread that never touch the controller itself.
struct WorkerContext {
    std::shared_ptr<const OperationServices> services;
    std::shared_ptr<CancellableOperation> cancellation;
    /// Set when the controller goes away: the work ends at its next cancellation point and skips
    /// its rescan.
    std::shared_ptr<const std::atomic<bool>> closing;
    /// Appends a console line; any thread.
    std::function<void(const std::string&)> log;
    /// Replaces the running operation's description; any thread.
    std::function<void(const std::string&)> progress;
    /// In the run of a confirmed plan: what it named, all the run's engine may act on.
    std::shared_ptr<const PlannedTargets> planned{};
    /// In the run of a confirmed plan: where the run's engine counts what it removed and freed.
    std::shared_ptr<RunTally> tally{};
    /// Set for a run of a plan: measures what the run has done against that plan. Work whose lines
    /// give a count calls it once done and gives the measured figures (and the result's `measured`),
    /// so that the lines and the report say one number.
    std::function<MeasuredRun()> measureRun;

    [[nodiscard]] bool isCancelled() const {
        return (cancellation && cancellation->isCancelled()) || (closing && closing->load());
    }
    [[nodiscard]] bool isClosing() const { return closing && closing->load(); }
};

}  // namespace tarnwick
