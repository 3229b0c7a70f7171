#include "controller/ScanCollection.h"

#include <algorithm>

#include "catalogue/ApplicationLastUse.h"
#include "catalogue/InstallationDetector.h"
#include "controller/ScanProgress.h"
#include "controller/SharedData.h"
#include "docker/DockerScanner.h"
#include "models/ModelDiscovery.h"
#include "models/ReclaimScan.h"
#include "platform/Concurrently.h"
#include "platform/FolderSize.h"
#include "platform/HomeDirectory.h"
#include "platform/PathText.h"
#include "platform/UserLocations.h"
#include "platform/WorkPool.h"
#include "uninstall/ApplicationUninstallService.h"

namespace tarnwick {

std::vector<std::string> administratorLocations(const ApplicationDetectionRule& rule) {
    std::vector<std::string> found;
    for (const auto& location : rule.uninstallPaths) {
        if (location.empty() || (location[0] != '/' && location[0] != '$')) continue;
        auto expanded = InstallationDetector::expandedLocations({location}, expandPath);
        for (const auto& path : InstallationDetector().existingPaths(expanded)) {
            if (location[0] == '$' && isSameOrInside(path, homeDirectory())) continue;
            if (!ApplicationUninstallService::parentIsWritable(path)) found.push_back(path);
        }
    }
    return found;
}

namespace {

// Residual data that all belongs to another installed entry is that entry's, not this one's.
bool onlyHoldsOthersData(const ApplicationCatalogue& catalogue, const AppInfo& entry,
                         const std::vector<AppInfo>& scanned) {
    auto keepers = sharedDataKeepers(catalogue, entry.name, scanned, {});
    if (keepers.empty()) return false;
    std::vector<std::string> data;
    for (const auto& path : catalogue.rule(entry.name).scanResidualDataPaths())
        data.push_back(expandPath(path));
    for (const auto& existing : InstallationDetector().existingPaths(data)) {
        bool shared = std::any_of(keepers.begin(), keepers.end(), [&](const auto& keeper) {
            return isSameOrInside(existing, expandPath(keeper.first));
        });
        if (!shared) return false;
    }
    return true;
}

}  // namespace

ScanSnapshot collectScan(const WorkerContext& context, const std::vector<AppInfo>& apps,
                         const ScanListed& listed, const std::vector<std::string>* touched) {
    const OperationServices& services = *context.services;
    ScanProgress& progress = scanProgress();
    progress.restart();
    ScanSnapshot snapshot;
    // The Docker client answers within its own time-outs; the filesystem work goes on meanwhile.
    Concurrently docker(
        [&] { snapshot.docker = DockerScanner(services.commandRunner, services.dockerLocator).scan(); });
    InstallationDetector detector;
    for (AppInfo entry : apps) {
        ApplicationDetectionRule rule = services.catalogue.rule(entry.name);
        InstallationPresence presence = detector.presence(rule, expandPath);
        entry.isDetected = presence != InstallationPresence::absent;
        entry.hasResidualData = presence == InstallationPresence::residualData;
        auto locations = InstallationDetector::expandedLocations(rule.installedPaths, expandPath);
        auto data = InstallationDetector::expandedLocations(rule.scanResidualDataPaths(), expandPath);
        locations.insert(locations.end(), data.begin(), data.end());
        entry.existingPaths =
            entry.isDetected ? detector.existingPaths(locations) : std::vector<std::string>{};
        entry.administratorPaths =
            entry.isDetected ? administratorLocations(rule) : std::vector<std::string>{};
        // Before the sizing walk, which lists (and so marks read) every folder it meets.
        entry.lastUsed = entry.isDetected ? applicationLastUse(entry.existingPaths) : std::nullopt;
        snapshot.apps.push_back(std::move(entry));
    }
    std::vector<AppInfo> scanned = snapshot.apps;
    for (auto& entry : snapshot.apps) {
        if (entry.hasResidualData && onlyHoldsOthersData(services.catalogue, entry, scanned)) {
            entry.isDetected = entry.hasResidualData = false;
            entry.existingPaths.clear();
            entry.administratorPaths.clear();
            entry.lastUsed.reset();
        }
        if (entry.isDetected && !entry.hasResidualData) {
            context.log("Found software: " + entry.displayName + " (" + rawValue(entry.category) + ")");
        } else if (entry.hasResidualData) {
            context.log("Found remaining configuration/data for " + entry.displayName +
                        "; no installation executable was detected.");
        }
    }
    progress.stage = "model stores";
    ModelDiscovery discovery(expandPath, context.log);
    auto models = discovery.findModels();
    snapshot.models.insert(snapshot.models.end(), models.begin(), models.end());
    if (listed) listed(snapshot);
    // Every folder to size is a task from the start, so all of them share the pool's threads; the
    // look for what nothing uses is one more, with tasks of its own, and it sizes the hub's
    // repositories as it walks them: only a hub model it did not measure is walked again.
    WorkGroup sizing;
    LastScanSizes* last = services.lastScanSizes.get();
    for (auto& entry : snapshot.apps) {
        if (!entry.isDetected) continue;
        if (last != nullptr && touched != nullptr) {
            if (auto size = last->reusable(entry.existingPaths, *touched)) {
                entry.sizeBytes = *size;
                progress.bytes += *size;
                continue;
            }
        }
        sizing.submit([&entry, &progress, last] {
            // Read before the walk: a change while it walks makes the next rescan walk again.
            auto stamps = last != nullptr ? LastScanSizes::stampsOf(entry.existingPaths) : std::nullopt;
            std::uint64_t entries = 0;
            entry.sizeBytes = getDiskUsage(entry.existingPaths, &WorkPool::shared(), &entries);
            progress.entries += entries;
            progress.bytes += *entry.sizeBytes;
            if (stamps) last->keep(entry.existingPaths, std::move(*stamps), *entry.sizeBytes);
        });
    }
    ReclaimStores stores = discovery.reclaimStores(services.hashLMStudioWeights);
    stores.saveDigests = services.saveGgufDigests;
    sizing.submit([&snapshot, &stores] { snapshot.reclaimable = scanReclaimable(stores); });
    sizing.wait();
    progress.stage = "HuggingFace";
    ModelDiscovery::sizeFolderModels(snapshot.models, snapshot.reclaimable.repositorySizes, sizing);
    sizing.wait();
    for (const auto& warning : snapshot.reclaimable.warnings) context.log("Reclaim: " + warning);
    progress.stage = "Docker";
    docker.wait();
    return snapshot;
}

}  // namespace tarnwick
