#include "uninstall/ApplicationUninstallService.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "platform/Glob.h"
#include "platform/PathText.h"
#include "platform/SystemRoot.h"
#include "platform/Text.h"
#include "platform/UserLocations.h"
#include "process/ShellCommandRunner.h"

namespace tarnwick {

namespace {

bool isMissingProgram(const CommandResult& result) {
    return result.exitCode == 127 || (result.launchError && result.exitCode < 0);
}

// The folder among `listed` that holds `path`. The paths come sorted, so a folder is listed before
// anything inside it, though other names may sort between them ("~/.claude.json" between
// "~/.claude" and "~/.claude/projects").
std::optional<std::string> listedFolderHolding(const std::set<std::string>& listed, const std::string& path) {
    std::string folder = path;
    while (true) {
        std::string above = parentOf(folder);
        if (above == folder || above == ".") return std::nullopt;
        if (listed.count(above) > 0) return above;
        folder = std::move(above);
    }
}

}  // namespace

ApplicationUninstallService::ProcessAliveChecker ApplicationUninstallService::liveProcessAliveChecker(
    std::shared_ptr<const CommandExecuting> runner) {
    if (!runner) runner = std::make_shared<ShellCommandRunner>();
    return [runner](const std::vector<std::string>& names) -> std::optional<RunningProcess> {
        if (names.empty()) return std::nullopt;
        auto listed = runner->run("/bin/ps", {"-axo", "pid=,ppid=,comm=,args="}, kProcessListTimeout);
        if (listed.stdoutText.empty()) return std::nullopt;
        for (const auto& process :
             processListWithoutLineage(listed.stdoutText, static_cast<long>(getpid()))) {
            bool named = std::any_of(names.begin(), names.end(), [&](const std::string& name) {
                return process.commandLine.find(name) != std::string::npos;
            });
            if (named) return RunningProcess{process.pid, commandLineOf(process.commandLine)};
        }
        return std::nullopt;
    };
}

ApplicationUninstallService::ApplicationUninstallService(
    std::shared_ptr<const SafeDeletionEngine> deletion, InstallationDetector detector,
    ProcessAliveChecker processAliveChecker, std::shared_ptr<const CommandExecuting> commandRunner,
    RemovalCheck canRemove)
    : deletion_(std::move(deletion)),
      detector_(std::move(detector)),
      processAliveChecker_(std::move(processAliveChecker)),
      commandRunner_(commandRunner ? std::move(commandRunner) : std::make_shared<ShellCommandRunner>()),
      canRemove_(std::move(canRemove)) {}

bool ApplicationUninstallService::parentIsWritable(const std::string& path) {
    auto slash = path.rfind('/');
    std::string parent = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
    return faccessat(AT_FDCWD, parent.c_str(), W_OK, AT_EACCESS) == 0;
}

// Only an administrator's run stops a system service, and never one of a mounted system image,
// whose services are not this machine's.
bool ApplicationUninstallService::stopsService(const std::string& unit,
                                               const PathExpander& pathExpander) const {
    if (geteuid() != 0 || !systemRoot().empty()) return false;
    return !detector_.existingPaths({pathExpander("/etc/systemd/system/" + unit + ".service")}).empty();
}

void ApplicationUninstallService::stopService(const std::string& unit, const PathExpander& pathExpander,
                                              const Logger& log, ApplicationUninstallResult& result) const {
    if (!stopsService(unit, pathExpander)) return;
    log("Running 'systemctl disable --now " + unit + "'...");
    auto stopped =
        commandRunner_->run("/usr/bin/env", {"systemctl", "disable", "--now", unit}, kServiceTimeout);
    if (!stopped.succeeded())
        result.deletionReport.failures.push_back("service " + unit + ": " + stopped.diagnostic());
}

void ApplicationUninstallService::uninstallPackage(const std::string& package,
                                                   ApplicationUninstallResult& result) const {
    auto npm = commandRunner_->run("/usr/bin/env", {"npm", "uninstall", "-g", package}, kNpmTimeout);
    if (npm.succeeded()) return;
    if (isMissingProgram(npm)) {
        result.notices.push_back("npm is not installed; skipped 'npm uninstall -g " + package + "'.");
        return;
    }
    result.packageFailure = npm.diagnostic();
}

std::optional<std::string> ApplicationUninstallService::runningRefusal(
    const ApplicationDetectionRule& rule) const {
    auto running = processAliveChecker_(rule.processNames);
    if (!running) return std::nullopt;
    std::string which =
        running->pid > 0 ? " (pid " + std::to_string(running->pid) + ": " + running->commandLine + ")" : "";
    return rule.name + " is currently running" + which + ". Quit " + rule.name + " before removing it.";
}

ApplicationUninstallService::Targets ApplicationUninstallService::targetsOf(
    const ApplicationDetectionRule& rule, bool preserveCredentials, const PathExpander& pathExpander,
    const SharedKeepers& shared) const {
    Targets result;
    for (const auto& uninstallPath : rule.uninstallPaths) {
        std::string expanded = pathExpander(uninstallPath);
        if (auto keeper = shared.find(uninstallPath); keeper != shared.end()) {
            if (!detector_.existingPaths({expanded}).empty())
                result.keptShared.emplace_back(expanded, keeper->second);
            continue;
        }
        auto targets = hasWildcard(uninstallPath)
                           ? expandWildcardPath(locationPattern(uninstallPath, expanded))
                           : std::vector<std::string>{expanded};
        bool isInstalledPath = std::find(rule.installedPaths.begin(), rule.installedPaths.end(),
                                         uninstallPath) != rule.installedPaths.end();
        for (const auto& target : targets) {
            bool isSystemLocation = uninstallPath[0] == '/';
            if (isSystemLocation && !detector_.existingPaths({target}).empty() && !canRemove_(target)) {
                result.needsAdministrator.push_back(target);
                continue;
            }
            result.paths.push_back({target, preserveCredentials && !isInstalledPath});
        }
    }
    return result;
}

ApplicationUninstallPlan ApplicationUninstallService::plan(const ApplicationDetectionRule& rule,
                                                           bool preserveCredentials,
                                                           const PathExpander& pathExpander,
                                                           const SharedKeepers& shared,
                                                           InodeLedger& ledger) const {
    ApplicationUninstallPlan result;
    result.refusal = runningRefusal(rule);
    if (rule.systemdUnit && stopsService(*rule.systemdUnit, pathExpander))
        result.commands.push_back("systemctl disable --now " + *rule.systemdUnit);
    if (rule.npmPackage) result.commands.push_back("npm uninstall -g " + *rule.npmPackage);
    std::vector<std::string> credentials;
    for (const auto& path : rule.credentialPaths) credentials.push_back(pathExpander(path));
    Targets targets = targetsOf(rule, preserveCredentials, pathExpander, shared);
    for (const auto& target : targets.paths) {
        result.targets.push_back(deletion_->planItem(target.path, preserveCredentials, credentials,
                                                     target.preserveUnrecognized, ledger));
    }
    result.needsAdministrator = std::move(targets.needsAdministrator);
    result.keptShared = std::move(targets.keptShared);
    return result;
}

ApplicationUninstallResult ApplicationUninstallService::uninstall(
    const ApplicationDetectionRule& rule, bool preserveCredentials, const PathExpander& pathExpander,
    const Cancellation& cancellation, const Logger& log, const SharedKeepers& shared) const {
    ApplicationUninstallResult result;
    if (auto refusal = runningRefusal(rule)) {
        result.deletionReport.failures.push_back(*refusal);
        result.presence = InstallationPresence::installed;
        return result;
    }
    if (rule.systemdUnit) stopService(*rule.systemdUnit, pathExpander, log, result);
    if (rule.npmPackage) {
        log("Running 'npm uninstall -g " + *rule.npmPackage + "'...");
        uninstallPackage(*rule.npmPackage, result);
    }
    std::vector<std::string> credentials;
    for (const auto& path : rule.credentialPaths) credentials.push_back(pathExpander(path));

    DeletionReport& report = result.deletionReport;
    Targets targets = targetsOf(rule, preserveCredentials, pathExpander, shared);
    result.needsAdministrator = targets.needsAdministrator;
    result.keptShared = targets.keptShared;
    for (const auto& target : targets.paths) {
        if (cancellation()) {
            report.failures.push_back("Operation cancelled.");
            break;
        }
        report.merge(deletion_->deleteItem(target.path, preserveCredentials, credentials,
                                           target.preserveUnrecognized));
    }

    std::vector<std::string> candidates = report.preserved;
    candidates.insert(candidates.end(), result.needsAdministrator.begin(), result.needsAdministrator.end());
    for (const auto& path : rule.scanResidualDataPaths()) candidates.push_back(pathExpander(path));
    std::vector<std::string> sharedLocations;
    for (const auto& [location, keeper] : shared) sharedLocations.push_back(pathExpander(location));
    std::set<std::string> listed;
    for (const auto& path : detector_.existingPaths(candidates)) {
        bool isShared =
            std::any_of(sharedLocations.begin(), sharedLocations.end(), [&](const std::string& location) {
                return path == location ||
                       (path.size() > location.size() && path.compare(0, location.size(), location) == 0 &&
                        path[location.size()] == '/');
            });
        if (isShared) continue;
        if (auto outer = listedFolderHolding(listed, path)) {
            ++result.keptInside[*outer];
            continue;
        }
        listed.insert(path);
        result.remainingDataPaths.push_back(path);
    }

    auto stillInstalled =
        detector_.existingPaths(InstallationDetector::expandedLocations(rule.installedPaths, pathExpander));
    bool onlyForAnAdministrator =
        std::all_of(stillInstalled.begin(), stillInstalled.end(), [&](const std::string& path) {
            return std::find(result.needsAdministrator.begin(), result.needsAdministrator.end(), path) !=
                   result.needsAdministrator.end();
        });
    if (!stillInstalled.empty() && onlyForAnAdministrator) {
        result.presence = InstallationPresence::residualData;
    } else if (detector_.presence(rule, pathExpander) == InstallationPresence::installed) {
        report.failures.push_back(rule.name + " still has installed runtime evidence after cleanup.");
        result.presence = InstallationPresence::installed;
    } else {
        result.presence = result.remainingDataPaths.empty() ? InstallationPresence::absent
                                                            : InstallationPresence::residualData;
    }
    return result;
}

}  // namespace tarnwick
