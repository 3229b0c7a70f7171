#include "controller/TrashOperations.h"

#include <algorithm>

#include "catalogue/InstallationDetector.h"
#include "controller/ScanCollection.h"
#include "platform/ByteCount.h"
#include "platform/Text.h"
#include "platform/UserLocations.h"
#include "trash/TrashRestore.h"

namespace tarnwick {

TrashJournal userTrashJournal() {
    return TrashJournal(TrashJournal::defaultFolder(UserLocations::current()));
}

std::shared_ptr<TrashSession> startTrashSession(const std::string& description) {
    return std::make_shared<TrashSession>(UserLocations::current(), userTrashJournal(), description);
}

std::shared_ptr<const SafeDeletionEngine> operationEngine(const WorkerContext& context, bool moveToTrash,
                                                          const std::string& description,
                                                          std::shared_ptr<TrashSession>& trash) {
    std::shared_ptr<const SafeDeletionEngine> engine = context.services->deletionEngine;
    if (moveToTrash) {
        trash = startTrashSession(description);
        engine = std::make_shared<const SafeDeletionEngine>(engine->movingToTrash(trash));
    }
    if (!context.planned) return engine;
    return std::make_shared<const SafeDeletionEngine>(engine->confinedTo(context.planned));
}

std::shared_ptr<const SafeDeletionEngine> planningEngine(const WorkerContext& context, bool moveToTrash) {
    std::shared_ptr<TrashSession> unused;
    return operationEngine(context, moveToTrash, "plan", unused);
}

void closeTrashSession(const WorkerContext& context, TrashSession& session, ResultAlert& result) {
    const TrashOperation& operation = session.finish();
    if (operation.entries.empty()) return;
    std::vector<std::string> lines{"Moved to the Trash (operation " + std::to_string(operation.number) +
                                   "):"};
    for (const auto& entry : operation.entries) {
        context.log("Moved to the Trash: " + entry.original + " \u2192 " + entry.trashPath());
        lines.push_back(entry.original + " \u2192 " + entry.trashPath());
    }
    if (auto error = session.journalError()) {
        lines.push_back("The Trash journal could not be written (" + *error +
                        "); restore these from the desktop's Trash.");
    } else {
        lines.push_back(std::string("Restore brings them back (tarnwick restore ")
                            .append(std::to_string(operation.number))
                            .append(")."));
        result.trashOperation = operation.number;
    }
    if (!result.message.empty()) result.message.append("\n");
    result.message.append(joinStrings(lines, "\n"));
}

ResultAlert restoreOperation(const WorkerContext& context, const std::string& selector) {
    auto result = restoreFromTrash(userTrashJournal(), selector, context.log);
    std::string which = result.operation > 0 ? " (operation " + std::to_string(result.operation) + ")" : "";
    if (result.succeeded()) {
        std::string message =
            "Moved back from the Trash" + which + ":\n" + joinStrings(result.restored, "\n");
        context.log("Restore complete" + which + ".");
        return {"Restored", message, ResultOutcome::complete, 0};
    }
    std::vector<std::string> lines = result.failures;
    if (!result.restored.empty())
        lines.insert(lines.begin(), "Restored: " + joinStrings(result.restored, ", "));
    std::string message = joinStrings(lines, "\n");
    context.log("Restore failed" + which + ": " + message);
    return {"Restore Failed", message, ResultOutcome::errors, 0};
}

ResultAlert emptyTrashOperation(const WorkerContext& context, std::optional<int> olderThanDays) {
    const OperationServices& services = *context.services;
    auto result = emptyTrash(userTrashJournal(), *services.deletionEngine, olderThanDays, std::time(nullptr),
                             context.log);
    std::string summary = "Deleted " + std::to_string(result.entries) + " Trash entr" +
                          (result.entries == 1 ? "y" : "ies") + " (" + formatByteCount(result.bytes) +
                          ") that Tarnwick had moved there.";
    context.log(summary);
    if (result.failures.empty()) return {"Trash Emptied", summary, ResultOutcome::complete, 0};
    return {"Trash Not Emptied", summary + "\n" + joinStrings(result.failures, "\n"), ResultOutcome::errors,
            0};
}

}  // namespace tarnwick
