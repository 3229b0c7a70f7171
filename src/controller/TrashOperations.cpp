#include "controller/TrashOperations.h"

#include <algorithm>

#include "catalogue/InstallationDetector.h"
#include "controller/ScanCollection.h"
#include "platform/ByteCount.h"
#include "platform/Text.h"
#include "platform/UserLocations.h"
#include "trash/TrashRestore.h"

namespace tarnwick {

TrashJournal userTrashJournal() { return TrashJournal::forUser(UserLocations::current()); }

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
    if (context.tally) engine = std::make_shared<const SafeDeletionEngine>(engine->tallying(context.tally));
    if (!context.planned) return engine;
    return std::make_shared<const SafeDeletionEngine>(engine->confinedTo(context.planned));
}

std::shared_ptr<const SafeDeletionEngine> planningEngine(const WorkerContext& context, bool moveToTrash) {
    std::shared_ptr<TrashSession> unused;
    return operationEngine(context, moveToTrash, "plan", unused);
}

void closeTrashSession(const WorkerContext& context, TrashSession& session, ResultAlert& result) {
    const TrashOperation& operation = session.finish();
    auto journalError = session.journalError();
    if (operation.entries.empty()) {
        if (!journalError) return;
        std::string line = "Nothing was moved to the Trash: its journal cannot be written (" + *journalError +
                           "), and without it nothing could be restored.";
        context.log(line);
        result.trashLines.push_back(line);
        return;
    }
    std::vector<std::string> lines{"Moved to the Trash (operation " + std::to_string(operation.number) +
                                   "):"};
    for (const auto& entry : operation.entries) {
        context.log("Moved to the Trash: " + entry.original + " \u2192 " + entry.trashPath());
        lines.push_back(entry.original + " \u2192 " + entry.trashPath());
    }
    if (journalError) {
        lines.push_back("The Trash journal could not be written (" + *journalError +
                        "); nothing more was moved, and restore may not name all of these: the desktop's "
                        "Trash has them.");
    } else {
        lines.push_back(std::string("Restore brings them back (tarnwick restore ")
                            .append(std::to_string(operation.number))
                            .append(")."));
        result.trashOperation = operation.number;
    }
    result.trashLines.insert(result.trashLines.end(), lines.begin(), lines.end());
}

TrashListing tarnwickTrashListing() {
    JournalContents contents = userTrashJournal().read();
    TrashListing listing;
    listing.problems = contents.problems();
    for (auto& operation : contents.operations) {
        if (operation.hasEntriesInTrash()) listing.operations.push_back(std::move(operation));
    }
    return listing;
}

ResultAlert restoreOperation(const WorkerContext& context, const std::string& selector) {
    auto result = restoreFromTrash(userTrashJournal(), selector, context.log);
    for (const auto& warning : result.warnings) context.log(warning);
    std::string which = result.operation > 0 ? " (operation " + std::to_string(result.operation) + ")" : "";
    std::vector<std::string> lines = result.warnings;
    if (!result.restored.empty()) {
        lines.push_back("Moved back from the Trash" + which + ":");
        lines.insert(lines.end(), result.restored.begin(), result.restored.end());
    }
    if (result.succeeded()) {
        context.log("Restore complete" + which + ".");
        return {"Restored", joinStrings(lines, "\n"), ResultOutcome::complete};
    }
    if (result.stayed > 0) {
        lines.push_back(std::to_string(result.stayed) +
                        (result.stayed == 1 ? " entry stays" : " entries stay") + " in the Trash:");
    }
    lines.insert(lines.end(), result.failures.begin(), result.failures.end());
    std::string message = joinStrings(lines, "\n");
    bool someStayed = result.stayed > 0;
    context.log((someStayed ? "Restore incomplete" : "Restore failed") + which + ": " + message);
    if (someStayed)
        return {result.restored.empty() ? "Nothing Restored" : "Partly Restored", message,
                ResultOutcome::dataRemaining};
    return {"Restore Failed", message, ResultOutcome::errors};
}

ResultAlert emptyTrashOperation(const WorkerContext& context, std::optional<int> olderThanDays) {
    const OperationServices& services = *context.services;
    auto result = emptyTrash(userTrashJournal(), *services.deletionEngine, olderThanDays, std::time(nullptr),
                             context.log);
    for (const auto& warning : result.warnings) context.log(warning);
    std::string summary = "Deleted " + std::to_string(result.entries) + " Trash entr" +
                          (result.entries == 1 ? "y" : "ies") + " (" + formatByteCount(result.bytes) +
                          ") that Tarnwick had moved there.";
    context.log(summary);
    std::vector<std::string> lines = result.warnings;
    lines.push_back(summary);
    if (result.failures.empty()) return {"Trash Emptied", joinStrings(lines, "\n"), ResultOutcome::complete};
    lines.insert(lines.end(), result.failures.begin(), result.failures.end());
    return {"Trash Not Emptied", joinStrings(lines, "\n"), ResultOutcome::errors};
}

}  // namespace tarnwick
