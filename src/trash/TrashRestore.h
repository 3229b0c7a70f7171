#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "trash/TrashJournal.h"

namespace tarnwick {

class SafeDeletionEngine;

struct TrashRestoreResult {
    /// The operation restored from; 0 when none was found.
    int operation = 0;
    /// Original paths moved back.
    std::vector<std::string> restored;
    /// Why nothing could be chosen, or why each entry that stayed in the Trash stayed.
    std::vector<std::string> failures;
    /// How many entries stayed in the Trash.
    int stayed = 0;
    /// Records of the journal that cannot be read, one line each.
    std::vector<std::string> warnings;

    [[nodiscard]] bool succeeded() const { return failures.empty() && !restored.empty(); }
};

/// Moves the entries of one journalled operation back where they came from, by rename from the
/// trash's folder to the original's parent (recreating missing parents), then removes their info
/// files. `selector` picks the operation: empty, the last one with entries in the Trash; digits,
/// that operation; else an original path, the last operation that moved it (only that entry).
/// Each entry comes back that can: one whose record is not one Tarnwick would write, whose Trash
/// entry is gone or is no longer the one that moved (identity), or whose original path is occupied
/// stays, with its reason. Each one back is recorded at once, so a restore cut short goes on where
/// it stopped; an entry found at its original path with the identity that moved counts as back.
/// The blobs an Ollama manifest brought back needs and its store lacks come back too, from
/// whichever operation holds them, or are named.
[[nodiscard]] TrashRestoreResult restoreFromTrash(const TrashJournal& journal, const std::string& selector,
                                                  const std::function<void(const std::string&)>& log);

/// What `restoreFromTrash` with `selector` would move back, changing nothing: the operation and, in
/// `restored`, the original paths of its entries still in the Trash, last moved first. Whether each
/// can come back (its place free, its identity the one that moved) is only known when it moves.
[[nodiscard]] TrashRestoreResult plannedRestore(const TrashJournal& journal, const std::string& selector);

struct TrashEmptyResult {
    int entries = 0;
    std::int64_t bytes = 0;
    std::vector<std::string> failures;
    /// Entries kept for a reason, one line each: nothing proves the entry Tarnwick's, or a model
    /// of its store still needs the blob.
    std::vector<std::string> kept;
    /// Records of the journal that cannot be read, one line each.
    std::vector<std::string> warnings;
};

/// The entries Tarnwick moved to the Trash and that are still there, proven its own (see
/// emptyTrash), moved at least
/// `olderThanDays` days before `now` (all when none): what emptying would delete.
[[nodiscard]] std::vector<TrashedEntry> trashEntriesToEmpty(const TrashJournal& journal,
                                                            std::optional<int> olderThanDays,
                                                            std::time_t now);

/// Deletes those entries for good through `engine` (Safety Shield off: they were chosen for
/// removal already) with their info files and directorysizes lines. Only Tarnwick's own entries:
/// a record Tarnwick would write, and under its name in the trash the identity that moved there.
/// An Ollama blob that a manifest of its store names (read as the stores are now) stays.
[[nodiscard]] TrashEmptyResult emptyTrash(const TrashJournal& journal, const SafeDeletionEngine& engine,
                                          std::optional<int> olderThanDays, std::time_t now,
                                          const std::function<void(const std::string&)>& log);

}  // namespace tarnwick
