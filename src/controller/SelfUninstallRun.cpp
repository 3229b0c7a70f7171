#include "controller/SelfUninstallRun.h"

#include "platform/UserLocations.h"

namespace tarnwick {

namespace {

bool isAppBundle(const std::string& path) {
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".app") == 0;
}

}  // namespace

bool selfUninstallAvailable(const std::string& bundle, const std::string& executable) {
    return isAppBundle(bundle) ||
           installManifestFor(executable, UserLocations::current().dataHome).has_value();
}

SelfUninstallResult selfUninstall(const WorkerContext& context, const std::string& bundle,
                                  const std::string& executable, const std::string& home) {
    SelfUninstallService service(SelfUninstallService::kBundleIdentifier, {},
                                 context.services->deletionEngine);
    const UserLocations& locations = UserLocations::current();
    if (!isAppBundle(bundle)) {
        if (auto manifest = installManifestFor(executable, locations.dataHome)) {
            // The window frame lives where the desktop keeps the application's settings.
            return service.uninstallInstalledCopy(
                *manifest, executable,
                {locations.configHome + "/tarnwick", locations.cacheHome + "/tarnwick",
                 locations.dataHome + "/tarnwick", locations.stateHome + "/tarnwick",
                 locations.configHome + "/Tarnwick"});
        }
    }
    return service.uninstall(bundle, home);
}

}  // namespace tarnwick
