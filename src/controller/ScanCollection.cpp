#include "controller/ScanCollection.h"

#include "catalogue/InstallationDetector.h"
#include "docker/DockerScanner.h"
#include "models/ModelDiscovery.h"
#include "platform/HomeDirectory.h"
#include "platform/SystemRoot.h"

namespace tarnwick {

std::string expandPath(const std::string& path) {
    if (path.empty()) return path;
    if (path[0] == '~') return homeDirectory() + path.substr(1);
    return underSystemRoot(path);
}

ScanSnapshot collectScan(const WorkerContext& context, const std::vector<AppInfo>& apps) {
    const OperationServices& services = *context.services;
    ScanSnapshot snapshot;
    for (AppInfo entry : apps) {
        ApplicationDetectionRule rule = services.catalogue.rule(entry.name);
        InstallationPresence presence = InstallationDetector().presence(rule, expandPath);
        entry.isDetected = presence != InstallationPresence::absent;
        entry.hasResidualData = presence == InstallationPresence::residualData;
        if (presence == InstallationPresence::installed) {
            context.log("Found software: " + entry.displayName + " (" + rawValue(entry.category) + ")");
        } else if (presence == InstallationPresence::residualData) {
            context.log("Found remaining configuration/data for " + entry.displayName +
                        "; no installation executable was detected.");
        }
        snapshot.apps.push_back(std::move(entry));
    }
    ModelDiscovery discovery(expandPath, context.log);
    for (auto found : {discovery.scanOllamaModels(), discovery.scanHuggingFaceModels(),
                       discovery.scanLMStudioModels()}) {
        snapshot.models.insert(snapshot.models.end(), found.begin(), found.end());
    }
    snapshot.docker = DockerScanner(services.commandRunner, services.dockerLocator).scan();
    return snapshot;
}

}  // namespace tarnwick
