#include "controller/SelfUninstallRun.h"

#include "platform/PathText.h"
#include "platform/SmallFile.h"
#include "platform/UserLocations.h"

namespace tarnwick {

namespace {

bool isAppBundle(const std::string& path) {
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".app") == 0;
}

}  // namespace

bool selfUninstallAvailable(const std::string& bundle, const std::string& executable) {
    // A package install is offered too: the run then says to use the package manager.
    return isAppBundle(bundle) ||
           installManifestFor(executable, UserLocations::current().dataHome).has_value() ||
           readSmallRegularFile(parentOf(parentOf(executable)) + "/share/tarnwick/installed-by-package",
                                4096);
}

SelfUninstallResult selfUninstall(const WorkerContext& context, const std::string& bundle,
                                  const std::string& executable, const std::string& home) {
    SelfUninstallService service(SelfUninstallService::kBundleIdentifier, {},
                                 context.services->deletionEngine);
    const UserLocations& locations = UserLocations::current();
    if (!isAppBundle(bundle)) {
        // The package manager owns a package's files, and knows what else depends on them.
        std::string prefix = parentOf(parentOf(executable));
        if (readSmallRegularFile(prefix + "/share/tarnwick/installed-by-package", 4096)) {
            SelfUninstallResult refused;
            refused.failures.push_back(
                "Tarnwick was installed by its Debian package; remove it with the package manager: sudo "
                "apt-get "
                "remove tarnwick");
            return refused;
        }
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
