#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/ApplicationDetectionRule.h"
#include "catalogue/InstallationDetector.h"
#include "deletion/DeletionReport.h"
#include "deletion/SafeDeletionEngine.h"
#include "process/CommandExecuting.h"

namespace tarnwick {

struct ApplicationUninstallResult {
    DeletionReport deletionReport;
    InstallationPresence presence = InstallationPresence::absent;
    /// Existing data of the tool after the run, without duplicates, sorted.
    std::vector<std::string> remainingDataPaths;

    /// No failures and the tool is no longer installed; remaining data does not count against it.
    [[nodiscard]] bool succeeded() const {
        return deletionReport.failures.empty() && presence != InstallationPresence::installed;
    }
};

/// Uninstalls one catalogued tool: refuses while it runs, deletes each uninstall path (patterns
/// expanded) through the engine, stops between paths on cancellation, then detects what remains.
class ApplicationUninstallService {
public:
    using ProcessAliveChecker = std::function<bool(const std::vector<std::string>&)>;
    using PathExpander = std::function<std::string(const std::string&)>;
    using Cancellation = std::function<bool()>;

    static constexpr double kProcessListTimeout = 5.0;

    explicit ApplicationUninstallService(std::shared_ptr<const SafeDeletionEngine> deletion =
                                             std::make_shared<SafeDeletionEngine>(),
                                         InstallationDetector detector = InstallationDetector(),
                                         ProcessAliveChecker processAliveChecker = liveProcessAliveChecker(nullptr));

    /// Whether any name appears in the process list (plain, case-sensitive substring search over
    /// `ps` output), leaving out this process and its ancestors, whose command lines may name the
    /// tool being removed. An empty list answers false without running anything.
    [[nodiscard]] static ProcessAliveChecker liveProcessAliveChecker(
        std::shared_ptr<const CommandExecuting> runner = nullptr);

    [[nodiscard]] ApplicationUninstallResult uninstall(const ApplicationDetectionRule& rule, bool preserveCredentials,
                                                       const PathExpander& pathExpander,
                                                       const Cancellation& cancellation = [] { return false; }) const;

private:
    std::shared_ptr<const SafeDeletionEngine> deletion_;
    InstallationDetector detector_;
    ProcessAliveChecker processAliveChecker_;
};

/// The process list text with this process and its ancestors left out: from `ps -axo
/// pid=,ppid=,comm=,args=` output, each kept line without its two number columns.
[[nodiscard]] std::string processListWithoutLineage(const std::string& psOutput, long self);

}  // namespace tarnwick
