#include "uninstall/ApplicationUninstallService.h"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "platform/Glob.h"
#include "process/ShellCommandRunner.h"

namespace tarnwick {

std::string processListWithoutLineage(const std::string& psOutput, long self) {
    struct Line {
        long pid, parent;
        std::string rest;
    };
    std::vector<Line> lines;
    std::map<long, long> parents;
    std::istringstream stream(psOutput);
    std::string text;
    while (std::getline(stream, text)) {
        std::istringstream fields(text);
        Line line{-1, -1, {}};
        if (!(fields >> line.pid >> line.parent)) {
            lines.push_back({-1, -1, text});  // not the expected shape: searched as it is
            continue;
        }
        std::getline(fields, line.rest);
        parents[line.pid] = line.parent;
        lines.push_back(std::move(line));
    }
    std::set<long> lineage;
    for (long pid = self; pid > 0 && lineage.insert(pid).second;) {
        auto parent = parents.find(pid);
        if (parent == parents.end()) break;
        pid = parent->second;
    }
    std::string kept;
    for (const auto& line : lines) {
        if (line.pid > 0 && lineage.count(line.pid)) continue;
        kept += line.rest + "\n";
    }
    return kept;
}

ApplicationUninstallService::ProcessAliveChecker ApplicationUninstallService::liveProcessAliveChecker(
    std::shared_ptr<const CommandExecuting> runner) {
    if (!runner) runner = std::make_shared<ShellCommandRunner>();
    return [runner](const std::vector<std::string>& names) {
        if (names.empty()) return false;
        auto listed = runner->run("/bin/ps", {"-axo", "pid=,ppid=,comm=,args="}, kProcessListTimeout);
        if (listed.stdoutText.empty()) return false;
        std::string processes = processListWithoutLineage(listed.stdoutText, static_cast<long>(getpid()));
        return std::any_of(names.begin(), names.end(),
                           [&](const std::string& name) { return processes.find(name) != std::string::npos; });
    };
}

ApplicationUninstallService::ApplicationUninstallService(std::shared_ptr<const SafeDeletionEngine> deletion,
                                                         InstallationDetector detector,
                                                         ProcessAliveChecker processAliveChecker)
    : deletion_(std::move(deletion)),
      detector_(std::move(detector)),
      processAliveChecker_(std::move(processAliveChecker)) {}

ApplicationUninstallResult ApplicationUninstallService::uninstall(const ApplicationDetectionRule& rule,
                                                                  bool preserveCredentials,
                                                                  const PathExpander& pathExpander,
                                                                  const Cancellation& cancellation) const {
    ApplicationUninstallResult result;
    if (processAliveChecker_(rule.processNames)) {
        result.deletionReport.failures.push_back(rule.name + " is currently running. Quit " + rule.name +
                                                 " before removing it.");
        result.presence = InstallationPresence::installed;
        return result;
    }
    std::vector<std::string> credentials;
    for (const auto& path : rule.credentialPaths) credentials.push_back(pathExpander(path));

    DeletionReport& report = result.deletionReport;
    for (const auto& uninstallPath : rule.uninstallPaths) {
        if (cancellation()) {
            report.failures.push_back("Operation cancelled.");
            break;
        }
        std::string expanded = pathExpander(uninstallPath);
        bool isPattern = expanded.find_first_of("*?") != std::string::npos;
        auto targets = isPattern ? expandWildcardPath(expanded) : std::vector<std::string>{expanded};
        bool isInstalledPath = std::find(rule.installedPaths.begin(), rule.installedPaths.end(), uninstallPath) !=
                               rule.installedPaths.end();
        for (const auto& target : targets) {
            report.merge(deletion_->deleteItem(target, preserveCredentials, credentials,
                                               preserveCredentials && !isInstalledPath));
        }
    }

    std::vector<std::string> candidates = report.preserved;
    for (const auto& path : rule.scanResidualDataPaths()) candidates.push_back(pathExpander(path));
    result.remainingDataPaths = detector_.existingPaths(candidates);

    if (detector_.presence(rule, pathExpander) == InstallationPresence::installed) {
        report.failures.push_back(rule.name + " still has installed runtime evidence after cleanup.");
        result.presence = InstallationPresence::installed;
    } else {
        result.presence =
            result.remainingDataPaths.empty() ? InstallationPresence::absent : InstallationPresence::residualData;
    }
    return result;
}

}  // namespace tarnwick
