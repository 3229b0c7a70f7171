#include "controller/SelfUninstallRun.h"

#include "controller/TrashOperations.h"
#include "platform/PathText.h"
#include "platform/SmallFile.h"
#include "platform/UserLocations.h"

namespace tarnwick {

namespace {

bool isAppBundle(const std::string& path) {
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".app") == 0;
}

std::vector<std::string> ownFolders(const UserLocations& locations) {
    // The window frame lives where the desktop keeps the application's settings.
    return {locations.configHome + "/tarnwick", locations.cacheHome + "/tarnwick",
            locations.dataHome + "/tarnwick", locations.stateHome + "/tarnwick",
            locations.configHome + "/Tarnwick"};
}

bool isPackageInstall(const std::string& executable) {
    return readSmallRegularFile(parentOf(parentOf(executable)) + "/share/tarnwick/installed-by-package", 4096)
        .has_value();
}

}  // namespace

std::vector<std::string> selfUninstallPaths(const WorkerContext& context, const std::string& bundle,
                                            const std::string& executable, const std::string& home) {
    const UserLocations& locations = UserLocations::current();
    std::vector<std::string> paths;
    if (!isAppBundle(bundle)) {
        if (isPackageInstall(executable)) return paths;
        if (auto manifest = installManifestFor(executable, locations.dataHome)) {
            for (const auto& file : manifest->files) {
                if (file != manifest->location) paths.push_back(file);
            }
            paths.push_back(manifest->location);
            auto folders = ownFolders(locations);
            paths.insert(paths.end(), folders.begin(), folders.end());
            return paths;
        }
    }
    // Anything else the run refuses as not installed.
    if (!isAppBundle(bundle)) return paths;
    SelfUninstallService service(SelfUninstallService::kBundleIdentifier, {},
                                 context.services->deletionEngine);
    paths = service.ownedDataPaths(home);
    paths.push_back(bundle);
    return paths;
}

bool selfUninstallAvailable(const std::string& bundle, const std::string& executable) {
    // A package install is offered too: the run then says to use the package manager.
    return isAppBundle(bundle) ||
           installManifestFor(executable, UserLocations::current().dataHome).has_value() ||
           readSmallRegularFile(parentOf(parentOf(executable)) + "/share/tarnwick/installed-by-package",
                                4096);
}

SelfUninstallResult selfUninstall(const WorkerContext& context, const std::string& bundle,
                                  const std::string& executable, const std::string& home) {
    std::shared_ptr<TrashSession> noTrash;
    SelfUninstallService service(SelfUninstallService::kBundleIdentifier, {},
                                 operationEngine(context, false, "Self-uninstall", noTrash));
    const UserLocations& locations = UserLocations::current();
    if (!isAppBundle(bundle)) {
        // The package manager owns a package's files, and knows what else depends on them.
        if (isPackageInstall(executable)) {
            SelfUninstallResult refused;
            refused.failures.push_back(
                "Tarnwick was installed by its Debian package; remove it with the package manager: sudo "
                "apt-get "
                "remove tarnwick");
            return refused;
        }
        if (auto manifest = installManifestFor(executable, locations.dataHome)) {
            return service.uninstallInstalledCopy(*manifest, executable, ownFolders(locations));
        }
    }
    return service.uninstall(bundle, home);
}

}  // namespace tarnwick
