#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/ApplicationDetectionRule.h"
#include "catalogue/InstallationDetector.h"
#include "deletion/DeletionReport.h"
#include "deletion/SafeDeletionEngine.h"
#include "process/CommandExecuting.h"
#include "process/ProcessTable.h"
#include "process/RunningProcessMatch.h"

namespace tarnwick {

struct ApplicationUninstallResult {
    DeletionReport deletionReport;
    /// Steps that did not apply and are no failure, e.g. a package manager that is not installed.
    std::vector<std::string> notices;
    /// Why the package manager's uninstall failed, when it ran and failed.
    std::optional<std::string> packageFailure;
    /// System locations left in place because only an administrator may remove them; they are
    /// remaining data too.
    std::vector<std::string> needsAdministrator;
    InstallationPresence presence = InstallationPresence::absent;
    /// Existing data of the tool after the run, sorted, each location once: a path inside another
    /// listed one is counted under it instead.
    std::vector<std::string> remainingDataPaths;
    /// For a remaining location that holds other kept paths, how many.
    std::map<std::string, int> keptInside;
    /// Existing data left in place because another installed application uses it: path, that
    /// application's name. Not remaining data of this one.
    std::vector<std::pair<std::string, std::string>> keptShared;
    /// Installed locations left to the tool that installed them: path, the words that say so
    /// ("owned by the package codium: remove it with apt"). They are remaining data too.
    std::vector<std::pair<std::string, std::string>> leftToPackageManager;

    /// No failures and the tool is no longer installed; remaining data does not count against it.
    [[nodiscard]] bool succeeded() const {
        return deletionReport.failures.empty() && !packageFailure &&
               presence != InstallationPresence::installed;
    }
};

/// What an uninstall of one tool would do, decided as the run decides, nothing changed.
struct ApplicationUninstallPlan {
    /// Each path the run hands the deletion engine, in order, with the engine's plan for it.
    std::vector<DeletionPlan> targets;
    /// Existing system locations the run leaves because only an administrator may remove them.
    std::vector<std::string> needsAdministrator;
    /// Existing data left for another installed application: path, that application's name.
    std::vector<std::pair<std::string, std::string>> keptShared;
    /// Installed locations the run leaves to the tool that installed them: path, why.
    std::vector<std::pair<std::string, std::string>> leftToPackageManager;
    /// Outside programs the run starts first, as the console names them ("npm uninstall -g x").
    std::vector<std::string> commands;
    /// Why the run would stop before any step: the tool is running, or nobody can tell.
    std::optional<std::string> refusal;
    /// What the run leaves and why, though it is no failure: a Python package whose file list
    /// cannot be trusted ("...dist-info: kept, ...").
    std::vector<std::string> notices;
};

/// Uninstalls one catalogued tool: refuses while it runs or when that cannot be told (before any step),
/// uninstalls its npm package when it names one, deletes each uninstall path (patterns expanded) through the
/// engine, stops between paths on cancellation, then detects what remains.
class ApplicationUninstallService {
public:
    /// Whether a process runs what the match describes, or why that cannot be told.
    using ProcessAliveChecker = std::function<RunningCheck(const ProcessMatch&)>;
    using PathExpander = std::function<std::string(const std::string&)>;
    using Cancellation = std::function<bool()>;

    static constexpr double kProcessListTimeout = 5.0;
    static constexpr double kNpmTimeout = 45.0;
    static constexpr double kServiceTimeout = 30.0;
    /// `flatpak uninstall` and `snap remove` unmount and delete whole runtimes.
    static constexpr double kPackageManagerTimeout = 120.0;
    /// Whether this process may remove the existing `path` (its folder is writable to it).
    using RemovalCheck = std::function<bool(const std::string&)>;

    explicit ApplicationUninstallService(
        std::shared_ptr<const SafeDeletionEngine> deletion = std::make_shared<SafeDeletionEngine>(),
        InstallationDetector detector = InstallationDetector(),
        ProcessAliveChecker processAliveChecker = liveProcessAliveChecker(nullptr),
        std::shared_ptr<const CommandExecuting> commandRunner = nullptr,
        RemovalCheck canRemove = parentIsWritable);

    /// The folder holding `path` is writable to this process.
    [[nodiscard]] static bool parentIsWritable(const std::string& path);

    /// `checkRunning` over this machine's process table (/proc on Linux, `/bin/ps` through `runner`
    /// elsewhere). Only this process is left out: the program that started it (a shell, or the
    /// very tool being removed) runs too.
    [[nodiscard]] static ProcessAliveChecker liveProcessAliveChecker(
        std::shared_ptr<const CommandExecuting> runner = nullptr);
    /// `checkRunning` over the tables `source` gives.
    [[nodiscard]] static ProcessAliveChecker processAliveChecker(ProcessTableSource source);

    using Logger = std::function<void(const std::string&)>;
    /// Rule locations (as the rule spells them) that stay for another application, with its name.
    using SharedKeepers = std::map<std::string, std::string>;

    /// `log` hears each outside program before it runs; `shared` locations are left in place.
    [[nodiscard]] ApplicationUninstallResult uninstall(
        const ApplicationDetectionRule& rule, bool preserveCredentials, const PathExpander& pathExpander,
        const Cancellation& cancellation = [] { return false; },
        const Logger& log = [](const std::string&) {}, const SharedKeepers& shared = {}) const;

    /// What `uninstall` with the same arguments would do, through the same decisions; sizes count
    /// each inode once across `ledger`.
    [[nodiscard]] ApplicationUninstallPlan plan(const ApplicationDetectionRule& rule,
                                                bool preserveCredentials, const PathExpander& pathExpander,
                                                const SharedKeepers& shared, InodeLedger& ledger) const;

private:
    /// A package manager's own removal of the tool, run before any deletion.
    struct Step {
        std::string program;
        std::vector<std::string> arguments;
        /// As the plan and the console name it: "flatpak uninstall --user -y ID".
        [[nodiscard]] std::string text() const;
    };
    /// What the tool's package managers do and leave: the steps that run, the locations left
    /// (to an administrator, or to the tool itself under a system root) and why.
    struct PackageManagerSteps {
        std::vector<Step> steps;
        std::vector<std::string> needsAdministrator;
        std::vector<std::pair<std::string, std::string>> leftToPackageManager;
        std::vector<std::string> notices;
    };
    /// One path the engine gets, with whether uncertain data in it stays.
    struct Target {
        std::string path;
        bool preserveUnrecognized;
    };
    struct Targets {
        std::vector<Target> paths;
        std::vector<std::string> needsAdministrator;
        std::vector<std::pair<std::string, std::string>> keptShared;
        std::vector<std::pair<std::string, std::string>> leftToPackageManager;
        /// Python packages kept whole because their RECORD cannot be trusted: dist-info folder, why.
        std::vector<std::pair<std::string, std::string>> keptPackages;
    };
    /// The rule's uninstall paths, patterns expanded, sorted into what the engine gets and what
    /// stays; the one decision both the run and the plan follow.
    [[nodiscard]] Targets targetsOf(const ApplicationDetectionRule& rule, bool preserveCredentials,
                                    const PathExpander& pathExpander, const SharedKeepers& shared) const;
    /// Why the run would stop before any step, if it would.
    [[nodiscard]] std::optional<std::string> runningRefusal(const ApplicationDetectionRule& rule,
                                                            const PathExpander& pathExpander) const;
    /// The Flatpak and Snap removals of the rule's installs found now; the same for plan and run.
    [[nodiscard]] PackageManagerSteps packageManagerSteps(const ApplicationDetectionRule& rule,
                                                          const PathExpander& pathExpander) const;
    /// Why npm's own uninstall is not run (its prefix's copy needs an administrator), if it is not.
    [[nodiscard]] std::optional<std::string> npmSkipped(const ApplicationDetectionRule& rule,
                                                        const PathExpander& pathExpander) const;
    void runStep(const Step& step, const Logger& log, ApplicationUninstallResult& result) const;
    template <typename Record>
    static void takeLeftLocations(PackageManagerSteps managed, const Targets& targets, Record& record);
    [[nodiscard]] bool stopsService(const std::string& unit, const PathExpander& pathExpander) const;
    void uninstallPackage(const std::vector<std::string>& arguments,
                          ApplicationUninstallResult& result) const;
    void stopService(const std::string& unit, const PathExpander& pathExpander, const Logger& log,
                     ApplicationUninstallResult& result) const;

    std::shared_ptr<const SafeDeletionEngine> deletion_;
    InstallationDetector detector_;
    ProcessAliveChecker processAliveChecker_;
    std::shared_ptr<const CommandExecuting> commandRunner_;
    RemovalCheck canRemove_;
};

}  // namespace tarnwick
