#include "controller/UninstallerViewModel.h"

#include <unistd.h>

#include <map>

#include "catalogue/InstallationDetector.h"
#include "docker/DockerExecutableLocator.h"
#include "docker/DockerScanner.h"
#include "platform/HomeDirectory.h"
#include "platform/MainBundle.h"
#include "platform/SystemRoot.h"
#include "uninstall/ApplicationUninstallService.h"
#include "platform/TimeOfDay.h"
#include "process/ShellCommandRunner.h"

namespace tarnwick {

namespace {

DockerContainer listItem(const DockerRecord& record) {
    return {record.id, record.name, record.image, record.status, record.connection};
}

DockerImage listItem(const DockerImageRecord& record) {
    return {record.imageID, record.tags, record.size, record.usage, record.connection};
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
      catalogue_(std::move(configuration.catalogue)),
      commandRunner_(std::move(configuration.commandRunner)),
      deletionEngine_(std::move(configuration.deletionEngine)),
      dockerLocator_(std::move(configuration.dockerLocator)),
      processAliveChecker_(std::move(configuration.processAliveChecker)),
      bundleLocation_(std::move(configuration.bundleLocation)),
      forgetWindowFrames_(std::move(configuration.forgetWindowFrames)),
      exitProcess_(std::move(configuration.exitProcess)) {
    if (!commandRunner_) commandRunner_ = std::make_shared<ShellCommandRunner>();
    if (!deletionEngine_) deletionEngine_ = std::make_shared<SafeDeletionEngine>();
    if (!dockerLocator_) dockerLocator_ = std::make_shared<DockerExecutableLocator>();
    if (!processAliveChecker_) {
        processAliveChecker_ = ApplicationUninstallService::liveProcessAliveChecker(commandRunner_);
    }
    if (!bundleLocation_) bundleLocation_ = mainBundlePath;
    if (!forgetWindowFrames_) forgetWindowFrames_ = [] {};
    if (!exitProcess_) exitProcess_ = [](int status) { _exit(status); };
    setupAppsList();
}

void UninstallerViewModel::setupAppsList() { publish(apps_, catalogue_.appsList(), Published::apps); }

void UninstallerViewModel::addObserver(Observer observer) { observers_.push_back(std::move(observer)); }

void UninstallerViewModel::notify(Published which) {
    for (const auto& observer : observers_) observer(which);
}

void UninstallerViewModel::log(const std::string& message) {
    mainQueue_->post([weak = weak_from_this(), message] {
        auto self = weak.lock();
        if (!self) return;
        self->logs_.push_back("[" + currentTimeOfDay() + "] " + message);
        self->notify(Published::logs);
    });
}

bool UninstallerViewModel::beginOperation(const std::string& description, bool scanning, bool cancellable) {
    if (isBusy_) {
        log("Ignored request while another operation is running: " + operationDescription_);
        return false;
    }
    publish(isBusy_, true, Published::isBusy);
    publish(isScanning_, scanning, Published::isScanning);
    publish(canCancelOperation_, cancellable, Published::canCancelOperation);
    publish(operationDescription_, description, Published::operationDescription);
    cancellationToken_ = std::make_shared<CancellableOperation>();
    return true;
}

void UninstallerViewModel::endOperation() {
    publish(isScanning_, false, Published::isScanning);
    publish(isBusy_, false, Published::isBusy);
    publish(canCancelOperation_, false, Published::canCancelOperation);
    publish(operationDescription_, std::string(), Published::operationDescription);
}

void UninstallerViewModel::cancelOperation() {
    if (!isBusy_) return;
    if (cancellationToken_) cancellationToken_->cancel();
    log("Cancellation requested by user.");
}

void UninstallerViewModel::scanSystem() {
    if (!beginOperation("Scanning system", true, false)) return;
    log("Starting system scan for applications, models, and containers...");
    operationQueue_.async([weak = weak_from_this(), apps = apps_] {
        auto self = weak.lock();
        if (!self) return;
        ScanSnapshot snapshot = self->collectScan(apps);
        self->mainQueue_->post([self, snapshot = std::move(snapshot)] { self->publishScan(snapshot, std::nullopt); });
    });
}

ScanSnapshot UninstallerViewModel::collectScan(const std::vector<AppInfo>& apps) {
    ScanSnapshot snapshot;
    for (AppInfo entry : apps) {
        ApplicationDetectionRule rule = catalogue_.rule(entry.name);
        InstallationPresence presence = InstallationDetector().presence(rule, expandPath);
        entry.isDetected = presence != InstallationPresence::absent;
        entry.hasResidualData = presence == InstallationPresence::residualData;
        if (presence == InstallationPresence::installed) {
            log("Found software: " + entry.displayName + " (" + rawValue(entry.category) + ")");
        } else if (presence == InstallationPresence::residualData) {
            log("Found remaining configuration/data for " + entry.displayName +
                "; no installation executable was detected.");
        }
        snapshot.apps.push_back(std::move(entry));
    }
    ModelDiscovery discovery = modelDiscovery();
    for (auto found : {discovery.scanOllamaModels(), discovery.scanHuggingFaceModels(),
                       discovery.scanLMStudioModels()}) {
        snapshot.models.insert(snapshot.models.end(), found.begin(), found.end());
    }
    snapshot.docker = DockerScanner(commandRunner_, dockerLocator_).scan();
    return snapshot;
}

ModelDiscovery UninstallerViewModel::modelDiscovery() {
    return ModelDiscovery(expandPath, [this](const std::string& line) { log(line); });
}

void UninstallerViewModel::publishScan(const ScanSnapshot& snapshot, const std::optional<ResultAlert>& alert) {
    std::map<std::string, bool> selectedOnScreen;
    for (const auto& app : apps_) selectedOnScreen[app.name] = app.isSelected;

    std::vector<AppInfo> apps = snapshot.apps;
    size_t detected = 0;
    for (auto& app : apps) {
        auto onScreen = selectedOnScreen.find(app.name);
        app.isSelected = app.isDetected && onScreen != selectedOnScreen.end() && onScreen->second;
        if (app.isDetected) ++detected;
    }
    publish(apps_, std::move(apps), Published::apps);
    publish(localModels_, snapshot.models, Published::localModels);

    std::vector<DockerContainer> containers;
    std::vector<DockerImage> images;
    std::optional<std::string> warning;
    bool installed = false, running = false;
    std::string status;
    if (const auto* available = std::get_if<DockerAvailability::Available>(&snapshot.docker.value)) {
        for (const auto& record : available->containers) containers.push_back(listItem(record));
        for (const auto& record : available->images) images.push_back(listItem(record));
        warning = available->imageWarning;
        installed = running = true;
        status = "Docker is available on connection '" + available->connection.displayName + "'.";
    } else if (const auto* down = std::get_if<DockerAvailability::DaemonUnavailable>(&snapshot.docker.value)) {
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

    log("Scan completed: " + std::to_string(detected) + " applications, " + std::to_string(localModels_.size()) +
        " models, " + std::to_string(containerCount) + " Docker containers, and " + std::to_string(imageCount) +
        " Docker images.");
    endOperation();
    if (alert) publishAlert(*alert);
}

void UninstallerViewModel::publishAlert(const ResultAlert& alert) {
    publish(resultAlertTitle_, alert.title, Published::resultAlertTitle);
    publish(resultAlertMessage_, alert.message, Published::resultAlertMessage);
    publish(resultAlertOutcome_, alert.outcome, Published::resultAlertOutcome);
    publish(resultAlertRetainedPathCount_, alert.retainedPathCount, Published::resultAlertRetainedPathCount);
    publish(showResultAlert_, true, Published::showResultAlert);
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

void UninstallerViewModel::clearLogs() { publish(logs_, std::vector<std::string>(), Published::logs); }

void UninstallerViewModel::dismissResultAlert() { publish(showResultAlert_, false, Published::showResultAlert); }

std::string UninstallerViewModel::expandPath(const std::string& path) {
    if (path.empty()) return path;
    if (path[0] == '~') return homeDirectory() + path.substr(1);
    return underSystemRoot(path);
}

}  // namespace tarnwick
