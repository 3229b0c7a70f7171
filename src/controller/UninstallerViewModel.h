#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/AppInfo.h"
#include "catalogue/ApplicationCatalogue.h"
#include "confirmation/PendingConfirmation.h"
#include "controller/MainQueue.h"
#include "controller/OperationPlanning.h"
#include "controller/ResultAlert.h"
#include "controller/ScanCollection.h"
#include "controller/SerialQueue.h"
#include "controller/WorkerContext.h"
#include "docker/DockerRecords.h"
#include "models/LocalModel.h"

namespace tarnwick {

/// The published properties, named for observers.
enum class Published {
    apps,
    localModels,
    containers,
    dockerImages,
    logs,
    isScanning,
    isBusy,
    operationDescription,
    preserveCredentials,
    /// The last destructive operation's result, until dismissed.
    resultAlert,
    isDockerInstalled,
    dockerDaemonRunning,
    dockerStatusMessage,
    dockerImageWarning,
    canCancelOperation,
    moveToTrash,
    restorableOperation,
    /// A confirmed action found its selection changed; its new plan waits for a new code.
    replannedConfirmation,
    reclaimable,
};

/// The state behind every front end and every user operation. One operation runs at a time, on one
/// serial worker queue, as work that gets the services and a cancellation token by value and never
/// touches the controller; published state is written on the main queue only, and observers are
/// told there, right after each change.
class UninstallerViewModel : public std::enable_shared_from_this<UninstallerViewModel> {
public:
    /// Collaborators; an empty one is replaced by its default.
    struct Configuration {
        ApplicationCatalogue catalogue = ApplicationCatalogue::builtIn();
        std::shared_ptr<const CommandExecuting> commandRunner;
        std::shared_ptr<const SafeDeletionEngine> deletionEngine;
        std::shared_ptr<const DockerExecutableLocating> dockerLocator;
        bool autoScan = true;
        /// Which process of a tool runs, if one does; default: this machine's process table (/proc,
        /// or `ps` through the command runner where there is no /proc).
        ApplicationUninstallService::ProcessAliveChecker processAliveChecker;
        /// Where the running application's bundle is; default: the main bundle.
        std::function<std::string()> bundleLocation;
        /// The running program's file, for an install without a bundle; default: this process's.
        std::function<std::string()> executableLocation;
        /// Stops every window from recording its frame (the window's own business; none here).
        std::function<void()> forgetWindowFrames;
        /// Ends the process after a successful self-uninstall; the front end decides how. Without
        /// one the operation just ends, with its result published.
        std::function<void(int)> exitProcess;
        /// Scans hash LM Studio's GGUF files (each new file read whole once) to find duplicates.
        bool hashLMStudioWeights = false;
        /// Scans and plans write the digests they worked out for the next run (off for a dry run).
        bool saveGgufDigests = true;
    };
    using Observer = std::function<void(Published)>;

    /// Builds the controller on the main thread; with `autoScan` it starts the first scan at once.
    [[nodiscard]] static std::shared_ptr<UninstallerViewModel> create(std::shared_ptr<MainQueue> mainQueue,
                                                                      Configuration configuration);
    [[nodiscard]] static std::shared_ptr<UninstallerViewModel> create(std::shared_ptr<MainQueue> mainQueue) {
        return create(std::move(mainQueue), Configuration{});
    }

    /// Asks a running operation to stop at its next cancellation point and waits for that.
    ~UninstallerViewModel();
    UninstallerViewModel(const UninstallerViewModel&) = delete;
    UninstallerViewModel& operator=(const UninstallerViewModel&) = delete;

    // Operations: main thread only, return at once.
    void scanSystem();
    void cancelOperation();
    /// Appends "[HH:mm:ss] message" to the console on the main queue. Any thread.
    void log(const std::string& message);

    // Operations that need no typed code (main thread); each ends with a rescan and a result.
    void stopContainer(const DockerContainer& container);
    /// Moves back what a Trash operation moved: the last one for an empty `selector`, else the
    /// operation with that number, or the entry with that original path.
    void restoreFromTrash(const std::string& selector = "");
    /// The confirmation of emptying Tarnwick's Trash entries, with how many there are.
    [[nodiscard]] static PendingConfirmation trashEmptyConfirmation(std::optional<int> olderThanDays);
    /// The confirmation of deleting `model`, moving it to the Trash when asked, with where it goes.
    [[nodiscard]] PendingConfirmation modelConfirmation(const LocalModel& model, bool moveToTrash) const;
    /// The confirmation of removing the last scan's findings of `kinds` (every kind when empty),
    /// moving them to the Trash when asked.
    [[nodiscard]] PendingConfirmation reclaimConfirmation(const std::vector<ReclaimKind>& kinds,
                                                          bool moveToTrash = false) const;
    /// The confirmation of pruning by `policy` what the last scan found (see selectPrune); the use
    /// of each model the policy would take is looked at now.
    [[nodiscard]] PendingConfirmation pruneConfirmation(const PrunePolicy& policy,
                                                        bool moveToTrash = false) const;
    /// The confirmation of an uninstall of `apps` with the Safety Shield setting given; its plan
    /// (`planConfirmation`) adds what the run will leave and why.
    [[nodiscard]] PendingConfirmation uninstallConfirmation(const std::vector<AppInfo>& apps,
                                                            bool preserveCredentials,
                                                            bool moveToTrash = false) const;
    /// Plans `action` on the worker (after whatever runs there) and hands it back with its plan to
    /// `ready` on the main queue, unless the controller is gone by then.
    void planConfirmation(PendingConfirmation action, std::function<void(PendingConfirmation)> ready);
    /// Carries out a confirmed action with what it captured; the one entry for every front end.
    /// A planned action first plans again: when the targets, the Safety Shield value or the kept
    /// credentials differ from the plan its code was shown for, nothing is done, the console says
    /// "The selection changed since the code was shown", `Published::replannedConfirmation` is
    /// told and `takeReplannedConfirmation` hands over the action with its new plan.
    void perform(const PendingConfirmation& confirmed);
    /// Hands the changed action over once; no change is published.
    [[nodiscard]] std::optional<PendingConfirmation> takeReplannedConfirmation();

    // Writes front ends may make (main thread).
    void setAppSelected(const std::string& name, bool selected);
    void setPreserveCredentials(bool preserve);
    /// The "Move to Trash" switch: destructive operations started from the window move instead.
    void setMoveToTrash(bool moveToTrash);
    void clearLogs();
    void dismissResultAlert();

    /// Called on the main thread after each published change.
    void addObserver(Observer observer);

    // Published state (main thread).
    [[nodiscard]] const std::vector<AppInfo>& apps() const { return apps_; }
    [[nodiscard]] const std::vector<LocalModel>& localModels() const { return localModels_; }
    [[nodiscard]] const std::vector<DockerContainer>& containers() const { return containers_; }
    [[nodiscard]] const std::vector<DockerImage>& dockerImages() const { return dockerImages_; }
    [[nodiscard]] const std::vector<std::string>& logs() const { return logs_; }
    [[nodiscard]] bool isScanning() const { return isScanning_; }
    [[nodiscard]] bool isBusy() const { return isBusy_; }
    [[nodiscard]] const std::string& operationDescription() const { return operationDescription_; }
    [[nodiscard]] bool preserveCredentials() const { return preserveCredentials_; }
    [[nodiscard]] bool moveToTrash() const { return moveToTrash_; }
    /// The Trash operation the last result can undo; 0 when none.
    [[nodiscard]] int restorableOperation() const { return restorableOperation_; }
    /// The last destructive operation's result, until it is dismissed; its measured run, for a planned one.
    [[nodiscard]] const std::optional<ResultAlert>& resultAlert() const { return resultAlert_; }
    [[nodiscard]] bool isDockerInstalled() const { return isDockerInstalled_; }
    [[nodiscard]] bool dockerDaemonRunning() const { return dockerDaemonRunning_; }
    [[nodiscard]] const std::string& dockerStatusMessage() const { return dockerStatusMessage_; }
    [[nodiscard]] const std::optional<std::string>& dockerImageWarning() const { return dockerImageWarning_; }
    [[nodiscard]] bool canCancelOperation() const { return canCancelOperation_; }
    /// A cancellation was asked for and the running operation has not stopped yet (published with
    /// `canCancelOperation`).
    [[nodiscard]] bool isCancelling() const { return isCancelling_; }
    [[nodiscard]] const ReclaimReport& reclaimable() const { return reclaimable_; }
    /// An installed copy is there to remove (decided once, at construction).
    [[nodiscard]] bool canSelfUninstall() const { return canSelfUninstall_; }

private:
    UninstallerViewModel(std::shared_ptr<MainQueue> mainQueue, Configuration configuration);

    // The destructive operations, reached only through `perform`; each ends with a rescan and a
    // result.
    /// Uninstalls `apps` as given, with the Safety Shield setting captured at confirmation.
    void uninstallAppsFromConfirmation(const std::vector<AppInfo>& apps, bool preserveCredentials,
                                       bool moveToTrash);
    void deleteModel(const LocalModel& model, bool moveToTrash);
    void removeContainer(const DockerContainer& container);
    void removeDockerImage(const DockerImage& image);
    void performSelfUninstall();
    /// Deletes Tarnwick's own Trash entries for good (those older than `olderThanDays` when given).
    void emptyTrash(std::optional<int> olderThanDays);
    /// Removes `findings` after checking each again against the stores as they are by then.
    void reclaimSpace(const std::vector<ReclaimFinding>& findings, bool moveToTrash);
    /// Removes what a prune chose, each model's use looked at again first.
    void prune(const PendingConfirmation::Prune& chosen);

    bool beginOperation(const std::string& description, bool scanning, bool cancellable);
    void endOperation();
    /// Publishes the applications (keeping what is selected on screen) and the models; the number detected.
    size_t publishLists(const ScanSnapshot& snapshot);
    void publishScan(const ScanSnapshot& snapshot, const std::optional<ResultAlert>& alert);
    void publishAlert(const ResultAlert& alert);
    /// Starts `apps`' uninstall on the worker, then its rescan, then publishes both.
    void startUninstall(const std::vector<AppInfo>& apps, bool preserveCredentials, bool moveToTrash);
    /// Runs one single-item operation: start line, `work` on the worker, rescan, result.
    void runSingleItemOperation(const std::string& description, const std::string& startLine,
                                std::function<ResultAlert(const WorkerContext&)> work,
                                bool resultOnFailureOnly = false);
    /// Runs an operation's work and then its rescan on the worker, and publishes both.
    /// With `resultOnFailureOnly` a success is told in the console and the lists only.
    void runWithRescan(std::function<ResultAlert(const WorkerContext&)> work,
                       bool resultOnFailureOnly = false);
    void setupAppsList();
    /// Ends an operation whose confirmed selection changed: nothing was done.
    void selectionChanged(PendingConfirmation replanned);
    [[nodiscard]] SelfLocation selfLocation() const;
    [[nodiscard]] WorkerContext workerContext();

    /// Runs `work` on the worker and hands its result to `reply` on the main queue, if the
    /// controller is still there; the work holds no reference to the controller.
    template <typename Work, typename Reply>
    void run(Work work, Reply reply) {
        operationQueue_.async([context = workerContext(), mainQueue = mainQueue_, weak = weak_from_this(),
                               work = std::move(work), reply = std::move(reply)]() mutable {
            auto result = work(context);
            mainQueue->post([weak, reply = std::move(reply), result = std::move(result)]() mutable {
                if (auto self = weak.lock()) reply(*self, std::move(result));
            });
        });
    }

    template <typename T>
    void publish(T& field, T value, Published which) {
        assertOnMainThread();
        field = std::move(value);
        notify(which);
    }
    void notify(Published which);
    void assertOnMainThread() const;

    std::shared_ptr<MainQueue> mainQueue_;
    std::shared_ptr<const OperationServices> services_;
    std::thread::id mainThread_ = std::this_thread::get_id();

    std::vector<AppInfo> apps_;
    std::vector<LocalModel> localModels_;
    std::vector<DockerContainer> containers_;
    std::vector<DockerImage> dockerImages_;
    std::vector<std::string> logs_;
    bool isScanning_ = false;
    bool isBusy_ = false;
    std::string operationDescription_;
    bool preserveCredentials_ = true;
    bool moveToTrash_ = false;
    int restorableOperation_ = 0;
    std::optional<ResultAlert> resultAlert_;
    bool isDockerInstalled_ = false;
    bool dockerDaemonRunning_ = false;
    std::string dockerStatusMessage_ = "Docker has not been scanned yet.";
    std::optional<std::string> dockerImageWarning_;
    bool canCancelOperation_ = false;
    bool isCancelling_ = false;
    /// The applications the running uninstall was given: no longer selected once it is done.
    std::vector<std::string> deselectAfterRun_;
    bool canSelfUninstall_ = false;
    ReclaimReport reclaimable_;

    std::optional<PendingConfirmation> replannedConfirmation_;
    /// The confirmed action `perform` hands to the operation it starts (main thread, same turn).
    std::optional<PendingConfirmation> binding_;

    std::shared_ptr<CancellableOperation> cancellationToken_;
    std::shared_ptr<std::atomic<bool>> closing_ = std::make_shared<std::atomic<bool>>(false);
    std::function<std::string()> bundleLocation_;
    std::function<std::string()> executableLocation_;
    std::function<void()> forgetWindowFrames_;
    std::function<void(int)> exitProcess_;
    std::vector<Observer> observers_;
    // Last, so it is destroyed first: its worker is joined before anything else goes.
    SerialQueue operationQueue_;
};

}  // namespace tarnwick
