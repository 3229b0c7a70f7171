#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/AppInfo.h"
#include "catalogue/ApplicationCatalogue.h"
#include "models/LocalModel.h"

#include "controller/ResultAlert.h"
#include "controller/WorkerContext.h"
#include "trash/TrashJournal.h"
#include "trash/TrashSession.h"

namespace tarnwick {

/// This user's journal of Trash operations ($XDG_STATE_HOME/tarnwick/trash).
[[nodiscard]] TrashJournal userTrashJournal();

/// A Trash session for one operation of this user.
[[nodiscard]] std::shared_ptr<TrashSession> startTrashSession(const std::string& description);

/// The engine a destructive operation deletes with: the shared one, or with `moveToTrash` the
/// same in trash mode, its session (named by `description`) put in `trash` for
/// closeTrashSession. Any operation that removes files can offer the Trash this way. In the run of a
/// confirmed plan (`context.planned`) the engine acts only on the targets the plan named.
[[nodiscard]] std::shared_ptr<const SafeDeletionEngine> operationEngine(const WorkerContext& context,
                                                                        bool moveToTrash,
                                                                        const std::string& description,
                                                                        std::shared_ptr<TrashSession>& trash);
/// The engine a plan of such an operation decides with: in trash mode one that also tells what
/// cannot go to the Trash, making nothing.
[[nodiscard]] std::shared_ptr<const SafeDeletionEngine> planningEngine(const WorkerContext& context,
                                                                       bool moveToTrash);

/// Worker: the console lines and the result's closing lines for what an operation moved to the
/// Trash ("Moved to the Trash: PATH → WHERE"), and the operation number for Restore; nothing
/// when nothing moved.
void closeTrashSession(const WorkerContext& context, TrashSession& session, ResultAlert& result);

/// What Tarnwick has in the Trash: its operations with entries still there, oldest first, and
/// why any record could not be read.
struct TrashListing {
    std::vector<TrashOperation> operations;
    std::vector<std::string> problems;
};
/// Reads the journal as it stands; changes nothing (a record cut short is finished by the next
/// Trash operation).
[[nodiscard]] TrashListing tarnwickTrashListing();

/// Worker: moves the entries of a journalled operation back (see restoreFromTrash).
[[nodiscard]] ResultAlert restoreOperation(const WorkerContext& context, const std::string& selector);
/// Worker: deletes Tarnwick's own entries from the Trash, those older than `olderThanDays` when given.
[[nodiscard]] ResultAlert emptyTrashOperation(const WorkerContext& context, std::optional<int> olderThanDays);

}  // namespace tarnwick
