// The destructive operations of the controller: application uninstall, model deletion, container
// stop and removal, image removal and self-uninstall.
#include <map>

#include "controller/UninstallerViewModel.h"
#include "docker/DockerImageRemovalService.h"
#include "models/ModelDeletionService.h"
#include "platform/HomeDirectory.h"
#include "platform/Text.h"
#include "uninstall/ApplicationUninstallNotice.h"
#include "uninstall/ApplicationUninstallService.h"
#include "uninstall/SelfUninstallService.h"

namespace tarnwick {

namespace {

constexpr double kContainerTimeout = 30.0;
const std::string kDockerGone = "Docker CLI is no longer available.";

CommandResult dockerMissing() { return CommandResult{"", "", -1, false, kDockerGone}; }

std::vector<std::string> containerCommand(const DockerContainer& container, const std::string& verb) {
    std::vector<std::string> arguments = container.connection.arguments;
    arguments.insert(arguments.end(), {"container", verb, container.id});
    return arguments;
}

}  // namespace

bool UninstallerViewModel::isCancelled() const { return cancellationToken_ && cancellationToken_->isCancelled(); }

void UninstallerViewModel::uninstallAppsFromConfirmation(const std::vector<AppInfo>& apps, bool preserveCredentials) {
    if (!beginOperation("Uninstalling " + std::to_string(apps.size()) + " application(s)", false, true)) return;
    log("=== Starting Application Uninstallation ===");
    operationQueue_.async([weak = weak_from_this(), apps, preserveCredentials, snapshot = apps_] {
        if (auto self = weak.lock()) self->uninstallApps(apps, preserveCredentials, snapshot);
    });
}

void UninstallerViewModel::uninstallSelectedApps() {
    if (!beginOperation("Preparing uninstallation\u2026", false, true)) return;
    log("=== Starting Application Uninstallation ===");
    operationQueue_.async([weak = weak_from_this(), snapshot = apps_, preserve = preserveCredentials_] {
        auto self = weak.lock();
        if (!self) return;
        std::vector<AppInfo> selection;
        for (const auto& app : snapshot) {
            if (app.isDetected && app.isSelected) selection.push_back(app);
        }
        if (!selection.empty()) return self->uninstallApps(selection, preserve, snapshot);
        self->mainQueue_->post([self] {
            self->publish(self->isBusy_, false, Published::isBusy);
            self->publish(self->canCancelOperation_, false, Published::canCancelOperation);
            self->publish(self->operationDescription_, std::string(), Published::operationDescription);
            self->log("No applications selected for uninstallation.");
        });
    });
}

void UninstallerViewModel::uninstallApps(const std::vector<AppInfo>& apps, bool preserveCredentials,
                                         const std::vector<AppInfo>& appSnapshot) {
    std::vector<std::string> failures;
    std::map<std::string, std::vector<std::string>> remainingData;
    int removedTotal = 0;
    std::weak_ptr<UninstallerViewModel> weak = weak_from_this();
    auto cancelled = [weak] {
        auto self = weak.lock();
        return self && self->isCancelled();
    };
    ApplicationUninstallService service(deletionEngine_, InstallationDetector(), processAliveChecker_, commandRunner_);
    auto logLine = [weak](const std::string& line) {
        if (auto self = weak.lock()) self->log(line);
    };

    for (const auto& app : apps) {
        if (cancelled()) {
            failures.push_back("Operation cancelled.");
            break;
        }
        log("Uninstalling: " + app.displayName);
        auto result = service.uninstall(catalogue_.rule(app.name), preserveCredentials, expandPath, cancelled, logLine);
        for (const auto& notice : result.notices) log(notice);
        if (result.packageFailure) failures.push_back(app.displayName + " package cleanup: " + *result.packageFailure);
        removedTotal += static_cast<int>(result.deletionReport.removed.size());
        mainQueue_->post([weak, removedTotal] {
            if (auto self = weak.lock()) {
                self->publish(self->operationDescription_,
                              "Removing\u2026 " + std::to_string(removedTotal) + " item" +
                                  (removedTotal == 1 ? "" : "s") + " so far",
                              Published::operationDescription);
            }
        });
        for (const auto& path : result.deletionReport.preserved) log("[Safety Shield] Preserved: " + path);
        for (const auto& path : result.remainingDataPaths) {
            auto inside = result.keptInside.find(path);
            remainingData[app.displayName].push_back(
                inside == result.keptInside.end()
                    ? path
                    : path + " (" + std::to_string(inside->second) + " kept item" + (inside->second == 1 ? "" : "s") +
                          " inside)");
        }
        for (const auto& failure : result.deletionReport.failures) failures.push_back(app.displayName + ": " + failure);
    }

    ApplicationUninstallNotice notice(removedTotal, static_cast<int>(apps.size()), remainingData, failures);
    log(notice.message);
    int retained = 0;
    for (const auto& [label, paths] : remainingData) retained += static_cast<int>(paths.size());
    ResultAlert alert{notice.title, notice.message, applicationOutcome(failures, remainingData), retained};
    ScanSnapshot snapshot = collectScan(appSnapshot);
    mainQueue_->post([self = shared_from_this(), snapshot = std::move(snapshot), alert] {
        self->publishScan(snapshot, alert);
    });
}

void UninstallerViewModel::runSingleItemOperation(const std::string& description, const std::string& startLine,
                                                  std::function<ResultAlert(UninstallerViewModel&)> work) {
    if (!beginOperation(description, false, false)) return;
    log(startLine);
    operationQueue_.async([weak = weak_from_this(), snapshot = apps_, work = std::move(work)] {
        auto self = weak.lock();
        if (!self) return;
        ResultAlert alert = work(*self);
        ScanSnapshot scan = self->collectScan(snapshot);
        self->mainQueue_->post([self, scan = std::move(scan), alert] { self->publishScan(scan, alert); });
    });
}

void UninstallerViewModel::deleteModel(const LocalModel& model) {
    runSingleItemOperation(
        "Deleting " + model.name, "Deleting local model: " + model.name + " (" + model.source + ")",
        [model](UninstallerViewModel& self) {
            auto result = ModelDeletionService(self.commandRunner_, self.deletionEngine_)
                              .deleteModel(model.name, model.source, model.path);
            self.log(result.message);
            return ResultAlert{result.succeeded ? "Model Deleted" : "Model Deletion Failed", result.message,
                               result.succeeded ? ResultOutcome::complete : ResultOutcome::errors, 0};
        });
}

void UninstallerViewModel::stopContainer(const DockerContainer& container) {
    runSingleItemOperation(
        "Stopping " + container.name, "Stopping Docker container: " + container.name + " (" + container.id + ")...",
        [container](UninstallerViewModel& self) {
            auto docker = self.dockerLocator_->locate();
            auto run = docker ? self.commandRunner_->run(*docker, containerCommand(container, "stop"), kContainerTimeout)
                              : dockerMissing();
            bool stopped = run.succeeded();
            std::string message =
                stopped ? "Stopped " + container.name + "." : "Could not stop " + container.name + ": " + run.diagnostic();
            self.log(message);
            return ResultAlert{stopped ? "Container Stopped" : "Stop Failed", message,
                               stopped ? ResultOutcome::complete : ResultOutcome::errors, 0};
        });
}

void UninstallerViewModel::removeContainer(const DockerContainer& container) {
    runSingleItemOperation(
        "Removing " + container.name, "Removing Docker container: " + container.name + " (" + container.id + ")...",
        [container](UninstallerViewModel& self) {
            auto failed = [&](const std::string& message) {
                self.log(message);
                return ResultAlert{"Removal Failed", message, ResultOutcome::errors, 0};
            };
            auto docker = self.dockerLocator_->locate();
            if (!docker) return ResultAlert{"Removal Failed", kDockerGone, ResultOutcome::errors, 0};
            if (container.isRunning()) {
                auto stop = self.commandRunner_->run(*docker, containerCommand(container, "stop"), kContainerTimeout);
                if (!stop.succeeded()) return failed("Could not stop " + container.name + ": " + stop.diagnostic());
            }
            auto remove = self.commandRunner_->run(*docker, containerCommand(container, "rm"), kContainerTimeout);
            if (!remove.succeeded()) return failed("Could not remove " + container.name + ": " + remove.diagnostic());
            std::string message = "Removed " + container.name + ".";
            self.log(message);
            return ResultAlert{"Container Removed", message, ResultOutcome::complete, 0};
        });
}

void UninstallerViewModel::removeDockerImage(const DockerImage& image) {
    runSingleItemOperation(
        "Removing Docker image " + image.shortID(),
        "Removing Docker image: " + image.imageID + " from " + image.connection.displayName + "...",
        [image](UninstallerViewModel& self) {
            auto docker = self.dockerLocator_->locate();
            DockerImageRemovalResult result{false, kDockerGone};
            if (docker) {
                DockerImageRecord record{image.imageID, image.tags, image.size, image.usage, image.connection};
                result = DockerImageRemovalService(self.commandRunner_).remove(record, *docker);
            }
            self.log(result.message);
            return ResultAlert{result.succeeded ? "Docker Image Removed" : "Image Removal Failed", result.message,
                               result.succeeded ? ResultOutcome::complete : ResultOutcome::errors, 0};
        });
}

void UninstallerViewModel::performSelfUninstall() {
    if (!beginOperation("Uninstalling Tarnwick", false, false)) return;
    forgetWindowFrames_();
    std::string bundle = bundleLocation_();
    std::string home = homeDirectory();
    log("Removing Tarnwick bundle and owned application data...");
    operationQueue_.async([weak = weak_from_this(), bundle, home] {
        auto self = weak.lock();
        if (!self) return;
        SelfUninstallResult result = SelfUninstallService().uninstall(bundle, home);
        self->mainQueue_->post([self, result] {
            if (result.succeeded()) return self->exitProcess_(0);
            std::vector<std::string> lines = result.failures;
            if (!result.removedPaths.empty()) {
                lines.push_back("Removed before failure: " + joinStrings(result.removedPaths, ", "));
            }
            if (!result.remainingPaths.empty()) {
                lines.push_back("Still present: " + joinStrings(result.remainingPaths, ", "));
            }
            std::string text = joinStrings(lines, "\n");
            self->publish(self->isBusy_, false, Published::isBusy);
            self->publish(self->operationDescription_, std::string(), Published::operationDescription);
            self->publishAlert({"Self-Uninstall Failed", text, ResultOutcome::errors, 0});
            self->log("Self-uninstall failed: " + text);
        });
    });
}

}  // namespace tarnwick
