#include "controller/ApplicationUninstallRun.h"

#include <algorithm>
#include <map>
#include <set>

#include "controller/ScanCollection.h"
#include "controller/SharedData.h"
#include "controller/TrashOperations.h"
#include "platform/Text.h"
#include "platform/UserLocations.h"
#include "uninstall/ApplicationUninstallNotice.h"

namespace tarnwick {

namespace {

std::string withKeptCount(const std::string& path, const ApplicationUninstallResult& result) {
    const auto& administrative = result.needsAdministrator;
    if (std::find(administrative.begin(), administrative.end(), path) != administrative.end()) {
        return path + " (needs administrator rights)";
    }
    for (const auto& [left, why] : result.leftToPackageManager) {
        if (left == path) return path + " (" + why + ")";
    }
    auto reason = result.deletionReport.preservationReasons.find(path);
    auto inside = result.keptInside.find(path);
    if (inside == result.keptInside.end()) {
        return reason == result.deletionReport.preservationReasons.end()
                   ? path
                   : path + " (kept: " + reason->second + ")";
    }
    int count = inside->second;
    return path + " (" + std::to_string(count) + " kept item" + (count == 1 ? "" : "s") + " inside)";
}

}  // namespace

ResultAlert uninstallApplications(const WorkerContext& context, const std::vector<AppInfo>& apps,
                                  bool preserveCredentials, const std::vector<AppInfo>& scanned,
                                  bool moveToTrash) {
    const OperationServices& services = *context.services;
    std::vector<std::string> names;
    for (const auto& app : apps) names.push_back(app.displayName);
    std::shared_ptr<TrashSession> trash;
    auto engine = operationEngine(context, moveToTrash, "Uninstall " + joinStrings(names, ", "), trash);
    std::set<std::string> removing;
    for (const auto& app : apps) removing.insert(app.name);
    std::vector<std::string> keptForOthers;
    std::vector<std::string> failures;
    std::map<std::string, std::vector<std::string>> remainingData;
    int removedTotal = 0;
    auto cancelled = [&context] { return context.isCancelled(); };
    ApplicationUninstallService service(engine, InstallationDetector(), services.processAliveChecker,
                                        services.commandRunner);

    for (const auto& app : apps) {
        if (cancelled()) {
            failures.push_back("Operation cancelled.");
            break;
        }
        context.log("Uninstalling: " + app.displayName);
        auto shared = sharedDataKeepers(services.catalogue, app.name, scanned, removing);
        auto result = service.uninstall(services.catalogue.rule(app.name), preserveCredentials, expandPath,
                                        cancelled, context.log, shared);
        for (const auto& [path, keeper] : result.keptShared) {
            context.log("Kept " + path + ": also used by " + keeper);
            keptForOthers.push_back(app.displayName + ": " + path + " (kept: also used by " + keeper + ")");
        }
        for (const auto& notice : result.notices) context.log(notice);
        if (result.packageFailure)
            failures.push_back(app.displayName + " package cleanup: " + *result.packageFailure);
        // Everything unlinked, what lay inside removed folders included.
        removedTotal += static_cast<int>(result.deletionReport.removedItemCount);
        context.progress("Removing\u2026 " + std::to_string(removedTotal) + " item" +
                         (removedTotal == 1 ? "" : "s") + " so far");
        for (const auto& path : result.deletionReport.preserved) {
            // With the Shield off only another filesystem is kept, and the Shield has no part in it.
            context.log(preserveCredentials
                            ? "[Safety Shield] Preserved: " + path
                            : "Kept " + path + ": " + result.deletionReport.preservationReasons[path]);
        }
        for (const auto& path : result.remainingDataPaths) {
            remainingData[app.displayName].push_back(withKeptCount(path, result));
        }
        for (const auto& failure : result.deletionReport.failures)
            failures.push_back(app.displayName + ": " + failure);
    }

    // Planned, the count is what is measured gone, as the result reports it; an outside
    // program's removals (npm's) included.
    std::optional<MeasuredRun> measured;
    if (context.measureRun) {
        measured = context.measureRun();
        removedTotal = static_cast<int>(measured->itemsRemoved);
    }
    ApplicationUninstallNotice notice(removedTotal, static_cast<int>(apps.size()), remainingData, failures,
                                      keptForOthers);
    ResultAlert result{notice.title, notice.summary, applicationOutcome(failures, remainingData),
                       notice.retainedPaths, notice.errors};
    context.log(result.message());
    result.measured = std::move(measured);
    if (trash) closeTrashSession(context, *trash, result);
    return result;
}

}  // namespace tarnwick
