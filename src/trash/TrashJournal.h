#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "deletion/DeletionPlan.h"
#include "platform/UniqueFd.h"

namespace tarnwick {

struct UserLocations;

/// One entry Tarnwick moved to a trash, as the journal keeps it.
struct TrashedEntry {
    enum class State { pending, moved, restored, emptied };

    /// The absolute path it came from.
    std::string original;
    /// The trash folder it went to, and that trash's mount top folder (empty: the home trash).
    std::string trash;
    std::string topdir;
    /// Its name in the trash's files/ folder; empty while pending.
    std::string name;
    /// The disk space it takes (allocated blocks, each inode once), as `du -B1` counts it.
    std::int64_t size = 0;
    /// A folder made in the trash to hold what moved, the kept items staying in the original.
    bool mirrored = false;
    State state = State::pending;
    /// Its place in its record.
    std::size_t index = 0;
    /// What stood at files/NAME once it moved there; while pending, what was about to move. None
    /// in records of older versions: such an entry is never restored or emptied.
    std::optional<TargetIdentity> identity;
    /// Its status change time (ns) once in the trash: the same inode trashed again has another.
    std::int64_t changed = 0;

    [[nodiscard]] std::string trashPath() const { return trash + "/files/" + name; }
    bool operator==(const TrashedEntry&) const = default;
};

/// One operation's record: what moved, when, and for what.
struct TrashOperation {
    int number = 0;
    /// DeletionDate form ("YYYY-MM-DDThh:mm:ss", local time); every entry's info file holds it.
    std::string date;
    std::string description;
    /// False while the operation runs, and after one that was cut short until it is recovered.
    bool finished = false;
    /// Written by an older version as one document: read only.
    bool legacy = false;
    std::vector<TrashedEntry> entries;

    [[nodiscard]] bool hasEntriesInTrash() const;
    [[nodiscard]] std::int64_t sizeInTrash() const;
    bool operator==(const TrashOperation&) const = default;
};

/// A record that did not read: why, and the entries read before the fault (listed as not in
/// the journal, never acted on).
struct UnreadableRecord {
    int number = 0;
    std::string reason;
    std::vector<TrashedEntry> entries;

    /// "journal record N cannot be read: REASON; its entries are left in the Trash".
    [[nodiscard]] std::string message() const;
};

/// Every record of the journal: those that read, by number, and those that did not.
struct JournalContents {
    std::vector<TrashOperation> operations;
    std::vector<UnreadableRecord> unreadable;

    /// The messages of the unreadable records, one each.
    [[nodiscard]] std::vector<std::string> problems() const;
};

/// The records of what Tarnwick moved to the Trash: one file per operation, `N.json`, in a folder
/// of the state home. A record only grows: a header line, then a line per change of an entry, then
/// a line when the operation finished, so each change costs one short write. Paths in it are
/// percent-encoded, so any bytes survive. A record is locked while its operation runs.
class TrashJournal {
public:
    /// `homeTrash` is the home trash entries may name; none names it when it is empty.
    explicit TrashJournal(std::string folder, std::string homeTrash = {})
        : folder_(std::move(folder)), homeTrash_(std::move(homeTrash)) {}
    /// The journal of the user with these locations, who trashes into its home trash.
    [[nodiscard]] static TrashJournal forUser(const UserLocations& locations);
    /// $XDG_STATE_HOME/tarnwick/trash.
    [[nodiscard]] static std::string defaultFolder(const UserLocations& locations);

    [[nodiscard]] const std::string& folder() const { return folder_; }
    [[nodiscard]] const std::string& homeTrash() const { return homeTrash_; }

    /// Starts a record with the next free number (made with O_EXCL), its header written and open
    /// for appending in `record`, and holds its lock file (`N.lock`, flock) in `lock` until
    /// `release`. An error message when it cannot be written.
    [[nodiscard]] std::optional<std::string> begin(TrashOperation& operation, UniqueFd& lock,
                                                   UniqueFd& record) const;
    /// Ends the hold `begin` gave on the record of `number`.
    void release(int number, UniqueFd& lock) const;
    /// Opens the record of `number` for appending, dropping a last line an append left cut short;
    /// an error message when it cannot.
    [[nodiscard]] std::optional<std::string> openRecord(int number, UniqueFd& record) const;
    /// Appends `entry` as it stands now to the open record.
    [[nodiscard]] std::optional<std::string> append(int record, int number, const TrashedEntry& entry) const;
    /// Appends that the operation finished.
    [[nodiscard]] std::optional<std::string> appendFinished(int record, int number) const;

    /// Every record, read with its fields' types checked.
    [[nodiscard]] JournalContents read() const;
    /// Every readable record, by number.
    [[nodiscard]] std::vector<TrashOperation> operations() const { return read().operations; }
    /// Whether the record of `number` is locked by a running operation.
    [[nodiscard]] bool isRunning(int number) const;

    /// Finishes the records of operations cut short: a pending entry becomes moved where what is in
    /// its trash under a name of its info file is what was about to move, and loses its info file
    /// where nothing reached the trash. Records of running operations are left alone.
    void recover() const;

private:
    [[nodiscard]] std::string recordPath(int number) const;

    std::string folder_;
    std::string homeTrash_;
};

}  // namespace tarnwick
