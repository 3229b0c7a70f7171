#pragma once

#include <functional>
#include <vector>

#include "catalogue/AppInfo.h"
#include "catalogue/ApplicationDetectionRule.h"
#include "controller/WorkerContext.h"
#include "docker/DockerRecords.h"
#include "models/LocalModel.h"
#include "models/ReclaimFinding.h"

namespace tarnwick {

/// What one scan found, before it is published.
struct ScanSnapshot {
    std::vector<AppInfo> apps;
    std::vector<LocalModel> models;
    DockerAvailability docker;
    /// What the model stores hold that nothing uses.
    ReclaimReport reclaimable;
};

/// Gets a scan's applications and models as soon as they are found, before they are sized and
/// before the Docker inventory is in (the snapshot's `docker` is not read yet).
using ScanListed = std::function<void(const ScanSnapshot&)>;

/// Worker: detects every entry of `apps`, discovers the local models and reads the Docker
/// inventory beside them, logging what it finds; then sizes the detected applications and the
/// hub models on the process's pool. `listed`, when set, hears of the lists before the sizing.
/// With `touched` (the paths an operation acted on) an application whose locations are as the
/// last scan measured them (same identity and change time) and hold none of them, nor lie inside
/// one, keeps that size without a walk; without it everything is walked.
[[nodiscard]] ScanSnapshot collectScan(const WorkerContext& context, const std::vector<AppInfo>& apps,
                                       const ScanListed& listed = {},
                                       const std::vector<std::string>* touched = nullptr);

/// The existing system locations (absolute in the catalogue, or a variable such as $NPM_PREFIX that
/// names a folder outside the home) that an uninstall of `rule` would leave because this process
/// may not remove them.
[[nodiscard]] std::vector<std::string> administratorLocations(const ApplicationDetectionRule& rule);

}  // namespace tarnwick
