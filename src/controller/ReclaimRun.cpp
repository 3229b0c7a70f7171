#include "controller/ReclaimRun.h"

#include "controller/ScanCollection.h"
#include "controller/TrashOperations.h"
#include "models/ModelDiscovery.h"
#include "models/ReclaimCleaner.h"
#include "platform/ByteCount.h"
#include "platform/Text.h"
#include "platform/UserLocations.h"

namespace tarnwick {

ResultAlert reclaimOperation(const WorkerContext& context, const std::vector<ReclaimFinding>& findings,
                             bool moveToTrash) {
    const OperationServices& services = *context.services;
    ReclaimStores stores =
        ModelDiscovery(expandPath, context.log).reclaimStores(services.hashLMStudioWeights);
    std::shared_ptr<TrashSession> trash;
    auto engine = operationEngine(context, moveToTrash, "Unused model data", trash);
    ReclaimCleanResult result =
        cleanReclaimable(findings, stores, *engine, [&context] { return context.isCancelled(); });
    for (const auto& finding : result.removed) context.log("Removed: " + finding.description);
    for (const auto& kept : result.kept) context.log("Kept: " + kept);
    for (const auto& failure : result.deletionReport.failures) context.log("Failed: " + failure);

    // Planned, the figures are those measured, as the result reports them.
    std::optional<MeasuredRun> measured;
    auto bytes = static_cast<std::uint64_t>(result.freedBytes);
    std::uint64_t items = result.removed.size();
    if (context.measureRun) {
        measured = context.measureRun();
        bytes = moveToTrash ? measured->bytesMoved : measured->bytesFreed;
        items = measured->itemsRemoved;
    }
    // What moved to the Trash still takes its space there.
    std::vector<std::string> lines{(moveToTrash ? "Moved " : "Freed ") +
                                   formatByteCount(static_cast<int64_t>(bytes)) + " (" +
                                   std::to_string(bytes) + " bytes) from " + std::to_string(items) +
                                   " item(s)" + (moveToTrash ? " to the Trash." : ".")};
    lines.insert(lines.end(), result.kept.begin(), result.kept.end());
    lines.insert(lines.end(), result.deletionReport.failures.begin(), result.deletionReport.failures.end());
    std::string message = joinStrings(lines, "\n");
    context.log(lines.front());
    ResultAlert shown{moveToTrash ? "Moved to the Trash" : "Space Reclaimed", message,
                      ResultOutcome::complete};
    // What failed or was kept stays where it was; the summary lists it.
    if (!result.deletionReport.failures.empty()) {
        shown = {moveToTrash ? "Move to the Trash Failed" : "Reclaim Failed", message, ResultOutcome::errors,
                 result.deletionReport.failures};
    } else if (!result.kept.empty()) {
        shown = {moveToTrash ? "Partly Moved to the Trash" : "Space Partly Reclaimed", message,
                 ResultOutcome::dataRemaining, result.kept};
    }
    shown.measured = std::move(measured);
    if (trash) closeTrashSession(context, *trash, shown);
    return shown;
}

}  // namespace tarnwick
