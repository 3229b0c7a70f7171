#include "uninstall/ApplicationUninstallService.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "platform/DebianPackageOwners.h"
#include "platform/Glob.h"
#include "platform/HomeDirectory.h"
#include "platform/PathText.h"
#include "platform/SystemRoot.h"
#include "platform/Text.h"
#include "platform/UserLocations.h"
#include "process/ShellCommandRunner.h"
#include "uninstall/DistributionRecord.h"

namespace tarnwick {

namespace {

// `env` found no such program; a launch that failed says nothing about what is installed.
bool isMissingProgram(const CommandResult& result) { return !result.launchError && result.exitCode == 127; }

// npm's own uninstall of `package`. With a system root, npm must act on the root's prefix: left to
// itself it works out the prefix from the node that runs it, which is this machine's.
std::vector<std::string> npmUninstallArguments(
    const std::string& package, const ApplicationUninstallService::PathExpander& pathExpander) {
    if (systemRoot().empty()) return {"uninstall", "-g", package};
    return {"uninstall", "-g", "--prefix", pathExpander("$NPM_PREFIX"), package};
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

// A location as the system names it: without the system root it lies under.
std::string systemName(const std::string& path) {
    const std::string& root = systemRoot();
    if (root.empty() || !isSameOrInside(path, root)) return path;
    return path.size() == root.size() ? std::string("/") : path.substr(root.size());
}

std::string keptPackageNotice(const std::string& distInfoFolder, const std::string& reason) {
    return distInfoFolder + ": kept, the package's files are not known: " + reason;
}

}  // namespace

ApplicationUninstallService::ProcessAliveChecker ApplicationUninstallService::processAliveChecker(
    ProcessTableSource source) {
    return [source = std::move(source)](const ProcessMatch& match) { return checkRunning(source, match); };
}

ApplicationUninstallService::ProcessAliveChecker ApplicationUninstallService::liveProcessAliveChecker(
    std::shared_ptr<const CommandExecuting> runner) {
    if (!runner) runner = std::make_shared<ShellCommandRunner>();
    return processAliveChecker(liveProcessTable(std::move(runner)));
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

void ApplicationUninstallService::uninstallPackage(const std::vector<std::string>& arguments,
                                                   ApplicationUninstallResult& result) const {
    std::vector<std::string> command{"npm"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    auto npm = commandRunner_->run("/usr/bin/env", command, kNpmTimeout);
    if (npm.succeeded()) return;
    if (isMissingProgram(npm)) {
        result.notices.push_back("npm is not installed; skipped 'npm " + joinStrings(arguments, " ") + "'.");
        return;
    }
    result.packageFailure =
        npm.launchError && npm.exitCode < 0 ? "could not start npm: " + *npm.launchError : npm.diagnostic();
}

std::optional<std::string> ApplicationUninstallService::runningRefusal(
    const ApplicationDetectionRule& rule, const PathExpander& pathExpander) const {
    // What it runs from: anything the uninstall would take away.
    std::vector<std::string> locations = rule.installedPaths;
    locations.insert(locations.end(), rule.uninstallPaths.begin(), rule.uninstallPaths.end());
    RunningCheck check = processAliveChecker_(
        ProcessMatch{rule.processNames, InstallationDetector::expandedLocations(locations, pathExpander)});
    if (check.unknown) return "Cannot tell whether " + rule.name + " is running: " + *check.unknown;
    const auto& running = check.running;
    if (!running) return std::nullopt;
    std::string which =
        running->pid > 0 ? " (pid " + std::to_string(running->pid) + ": " + running->commandLine + ")" : "";
    return rule.name + " is currently running" + which + ". Quit " + rule.name + " before removing it.";
}

ApplicationUninstallService::Targets ApplicationUninstallService::targetsOf(
    const ApplicationDetectionRule& rule, bool preserveCredentials, const PathExpander& pathExpander,
    const SharedKeepers& shared) const {
    struct Candidate {
        std::string path;
        bool isInstalledPath;
        /// An existing location outside the home.
        bool isSystemLocation;
    };
    Targets result;
    std::vector<Candidate> candidates;
    std::vector<std::string> systemNames;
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
                                         uninstallPath) != rule.installedPaths.end() ||
                               std::find(rule.programPaths.begin(), rule.programPaths.end(), uninstallPath) !=
                                   rule.programPaths.end();
        for (auto& target : targets) {
            // A variable such as $NPM_PREFIX may name a system folder (/usr) as well as one of the home.
            bool isSystemLocation = uninstallPath[0] == '/' ||
                                    (uninstallPath[0] == '$' && !isSameOrInside(target, homeDirectory()));
            isSystemLocation = isSystemLocation && !detector_.existingPaths({target}).empty();
            if (isSystemLocation) systemNames.push_back(systemName(target));
            candidates.push_back({std::move(target), isInstalledPath, isSystemLocation});
        }
    }
    // What dpkg installed goes with apt, or dpkg's records and the system disagree.
    DebianPackageOwners owners = debianPackageOwners(systemNames, underSystemRoot("/var/lib/dpkg/info"));
    for (auto& candidate : candidates) {
        if (candidate.isSystemLocation) {
            auto owner = owners.owners.find(systemName(candidate.path));
            if (owners.unknown) {
                result.leftToPackageManager.emplace_back(
                    candidate.path,
                    "kept: whether a Debian package owns it cannot be told: " + *owners.unknown);
                continue;
            }
            if (owner != owners.owners.end()) {
                result.leftToPackageManager.emplace_back(
                    candidate.path, "owned by the package " + owner->second + ": remove it with apt");
                continue;
            }
            if (!canRemove_(candidate.path)) {
                result.needsAdministrator.push_back(candidate.path);
                continue;
            }
        }
        result.paths.push_back(
            {std::move(candidate.path), preserveCredentials && !candidate.isInstalledPath});
    }
    // A pip install's files, exactly as its RECORD lists them: program files, not uncertain data.
    for (const auto& pattern : rule.distInfoFolders) {
        for (const auto& folder : expandWildcardPath(locationPattern(pattern, pathExpander(pattern)))) {
            DistributionFiles files = recordedFiles(folder);
            if (files.refusal) {
                result.keptPackages.emplace_back(folder, *files.refusal);
                continue;
            }
            for (auto& file : files.targets) {
                bool listed = std::any_of(result.paths.begin(), result.paths.end(),
                                          [&](const Target& target) { return target.path == file; });
                if (!listed) result.paths.push_back({std::move(file), false});
            }
        }
    }
    return result;
}

// What the package managers and the deletion leave, into a plan or a result: theirs first.
template <typename Record>
void ApplicationUninstallService::takeLeftLocations(PackageManagerSteps managed, const Targets& targets,
                                                    Record& record) {
    record.needsAdministrator = std::move(managed.needsAdministrator);
    record.needsAdministrator.insert(record.needsAdministrator.end(), targets.needsAdministrator.begin(),
                                     targets.needsAdministrator.end());
    record.leftToPackageManager = std::move(managed.leftToPackageManager);
    record.leftToPackageManager.insert(record.leftToPackageManager.end(),
                                       targets.leftToPackageManager.begin(),
                                       targets.leftToPackageManager.end());
}

std::string ApplicationUninstallService::Step::text() const {
    return program + " " + joinStrings(arguments, " ");
}

ApplicationUninstallService::PackageManagerSteps ApplicationUninstallService::packageManagerSteps(
    const ApplicationDetectionRule& rule, const PathExpander& pathExpander) const {
    PackageManagerSteps result;
    // `locations` of one install, removed by `step`: run, left to an administrator, or (under a
    // system root, whose package managers are not this machine's) left with a note.
    auto add = [&](const std::vector<std::string>& locations, Step step, bool needsAdministrator) {
        if (!systemRoot().empty()) {
            result.notices.push_back("skipped '" + step.text() + "': a system root is given, and " +
                                     step.program + " would act on this machine");
            for (const auto& path : locations)
                result.leftToPackageManager.emplace_back(
                    path, "installed with " + step.program + ": remove it with '" + step.text() + "'");
            return;
        }
        if (needsAdministrator) {
            result.needsAdministrator.insert(result.needsAdministrator.end(), locations.begin(),
                                             locations.end());
            return;
        }
        result.steps.push_back(std::move(step));
    };
    const bool administrator = geteuid() == 0;
    if (rule.flatpakId) {
        const std::string& id = *rule.flatpakId;
        auto locations = flatpakLocations(id);
        std::string user = pathExpander(locations[0]), system = pathExpander(locations[1]);
        if (detector_.installedPathExists(user))
            add({user}, {"flatpak", {"uninstall", "--user", "-y", id}}, false);
        if (detector_.installedPathExists(system))
            add({system}, {"flatpak", {"uninstall", "--system", "-y", id}}, !administrator);
    }
    if (rule.snapName) {
        std::vector<std::string> locations;
        for (const auto& location : snapLocations(*rule.snapName))
            locations.push_back(pathExpander(location));
        if (detector_.installedPathExists(locations.front()))
            add(detector_.existingPaths(locations), {"snap", {"remove", *rule.snapName}}, !administrator);
    }
    return result;
}

std::optional<std::string> ApplicationUninstallService::npmSkipped(const ApplicationDetectionRule& rule,
                                                                   const PathExpander& pathExpander) const {
    if (!rule.npmPackage) return std::nullopt;
    std::string copy = pathExpander("$NPM_PREFIX/lib/node_modules/" + *rule.npmPackage);
    if (isSameOrInside(copy, homeDirectory()) || detector_.existingPaths({copy}).empty() || canRemove_(copy))
        return std::nullopt;
    return "skipped 'npm " + joinStrings(npmUninstallArguments(*rule.npmPackage, pathExpander), " ") +
           "': " + copy + " needs administrator rights";
}

void ApplicationUninstallService::runStep(const Step& step, const Logger& log,
                                          ApplicationUninstallResult& result) const {
    log("Running '" + step.text() + "'...");
    std::vector<std::string> command{step.program};
    command.insert(command.end(), step.arguments.begin(), step.arguments.end());
    auto run = commandRunner_->run("/usr/bin/env", command, kPackageManagerTimeout);
    if (run.succeeded()) return;
    if (isMissingProgram(run)) {
        result.notices.push_back(step.program + " is not installed; skipped '" + step.text() + "'.");
        return;
    }
    result.deletionReport.failures.push_back(step.text() + ": " + run.diagnostic());
}

ApplicationUninstallPlan ApplicationUninstallService::plan(const ApplicationDetectionRule& rule,
                                                           bool preserveCredentials,
                                                           const PathExpander& pathExpander,
                                                           const SharedKeepers& shared,
                                                           InodeLedger& ledger) const {
    ApplicationUninstallPlan result;
    result.refusal = runningRefusal(rule, pathExpander);
    if (rule.systemdUnit && stopsService(*rule.systemdUnit, pathExpander))
        result.commands.push_back("systemctl disable --now " + *rule.systemdUnit);
    auto npmSkip = npmSkipped(rule, pathExpander);
    if (rule.npmPackage && !npmSkip)
        result.commands.push_back("npm " +
                                  joinStrings(npmUninstallArguments(*rule.npmPackage, pathExpander), " "));
    if (npmSkip) result.notices.push_back(*npmSkip);
    PackageManagerSteps managed = packageManagerSteps(rule, pathExpander);
    for (const auto& step : managed.steps) result.commands.push_back(step.text());
    result.notices.insert(result.notices.end(), managed.notices.begin(), managed.notices.end());
    std::vector<std::string> credentials;
    for (const auto& path : rule.credentialPaths) credentials.push_back(pathExpander(path));
    Targets targets = targetsOf(rule, preserveCredentials, pathExpander, shared);
    for (const auto& target : targets.paths) {
        result.targets.push_back(deletion_->planItem(target.path, preserveCredentials, credentials,
                                                     target.preserveUnrecognized, ledger));
    }
    takeLeftLocations(std::move(managed), targets, result);
    result.keptShared = std::move(targets.keptShared);
    for (const auto& [folder, reason] : targets.keptPackages)
        result.notices.push_back(keptPackageNotice(folder, reason));
    return result;
}

ApplicationUninstallResult ApplicationUninstallService::uninstall(
    const ApplicationDetectionRule& rule, bool preserveCredentials, const PathExpander& pathExpander,
    const Cancellation& cancellation, const Logger& log, const SharedKeepers& shared) const {
    ApplicationUninstallResult result;
    if (auto refusal = runningRefusal(rule, pathExpander)) {
        result.deletionReport.failures.push_back(*refusal);
        result.presence = InstallationPresence::installed;
        return result;
    }
    if (rule.systemdUnit) stopService(*rule.systemdUnit, pathExpander, log, result);
    if (auto skipped = npmSkipped(rule, pathExpander)) {
        result.notices.push_back(*skipped);
    } else if (rule.npmPackage) {
        auto arguments = npmUninstallArguments(*rule.npmPackage, pathExpander);
        log("Running 'npm " + joinStrings(arguments, " ") + "'...");
        uninstallPackage(arguments, result);
    }
    PackageManagerSteps managed = packageManagerSteps(rule, pathExpander);
    result.notices.insert(result.notices.end(), managed.notices.begin(), managed.notices.end());
    for (const auto& step : managed.steps) runStep(step, log, result);
    std::vector<std::string> credentials;
    for (const auto& path : rule.credentialPaths) credentials.push_back(pathExpander(path));

    DeletionReport& report = result.deletionReport;
    Targets targets = targetsOf(rule, preserveCredentials, pathExpander, shared);
    takeLeftLocations(std::move(managed), targets, result);
    result.keptShared = targets.keptShared;
    for (const auto& [folder, reason] : targets.keptPackages)
        result.notices.push_back(keptPackageNotice(folder, reason));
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
    for (const auto& [path, reason] : result.leftToPackageManager) candidates.push_back(path);
    for (const auto& [folder, reason] : targets.keptPackages) candidates.push_back(folder);
    for (const auto& path : rule.scanResidualDataPaths()) candidates.push_back(pathExpander(path));
    std::vector<std::string> sharedLocations;
    for (const auto& [location, keeper] : shared) sharedLocations.push_back(pathExpander(location));
    std::set<std::string> listed;
    for (const auto& path : detector_.existingPaths(candidates)) {
        bool isShared =
            std::any_of(sharedLocations.begin(), sharedLocations.end(),
                        [&](const std::string& location) { return isSameOrInside(path, location); });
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
    // Left to an administrator or to the tool that installed it: remaining data, no failure.
    bool onlyForAnAdministrator =
        std::all_of(stillInstalled.begin(), stillInstalled.end(), [&](const std::string& path) {
            const auto& left = result.leftToPackageManager;
            return std::find(result.needsAdministrator.begin(), result.needsAdministrator.end(), path) !=
                       result.needsAdministrator.end() ||
                   std::any_of(left.begin(), left.end(),
                               [&](const auto& entry) { return entry.first == path; });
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
