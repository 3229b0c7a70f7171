#pragma once

#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "deletion/TrashDestination.h"
#include "platform/UniqueFd.h"
#include "platform/UserLocations.h"
#include "trash/TrashBin.h"
#include "trash/TrashJournal.h"

namespace tarnwick {

/// Where one operation's entries go when it moves them to the Trash instead of deleting: the
/// home trash for entries on its mount, else the trash of the entry's own mount, never a copy
/// across filesystems. Each entry is journalled as pending with what is about to move, gets its
/// info file (O_EXCL), is moved by the caller, and is then recorded as moved with what now stands
/// in the trash, or loses its info file again. Without a journal nothing moves. The record grows
/// as it goes, so a crash leaves nothing that recovery cannot settle.
/// Making a session changes nothing; the first entry placed settles what earlier runs cut short.
class TrashSession : public TrashDestination {
public:
    /// A test seam: called with "reserved" once an entry's info file is written and with "moved"
    /// right after its rename, before the journal knows.
    using StageHook = std::function<void(const std::string& stage)>;

    TrashSession(UserLocations locations, TrashJournal journal, std::string description,
                 std::time_t now = std::time(nullptr), StageHook hook = {});
    ~TrashSession() override;
    TrashSession(const TrashSession&) = delete;
    TrashSession& operator=(const TrashSession&) = delete;

    /// Why the entry `name` in the open folder `holder` (the absolute `path`) cannot go to the
    /// Trash, or none: the trash for its mount, made when missing, must take it by rename. Makes
    /// nothing: a trash that does not exist yet counts when it could be made.
    [[nodiscard]] std::optional<std::string> refusal(int holder, const std::string& name,
                                                     const std::string& path) override;
    /// Reserves a place for the entry, or says why there is none.
    [[nodiscard]] std::variant<Placement, std::string> place(int holder, const std::string& name,
                                                             const std::string& path, bool mirrored) override;
    /// The entry reached the trash; a folder's `size` goes to directorysizes too.
    void moved(const Placement& placement, std::int64_t size, bool isFolder) override;
    /// The entry did not move: its info file goes and the record forgets it.
    void failed(const Placement& placement) override;

    /// Closes the record; the operation's entries as they ended.
    const TrashOperation& finish();
    [[nodiscard]] TrashOperation operation() const;
    /// The journal could not be written: from then on nothing more moves, and what moved before
    /// may lack its last change in the record.
    [[nodiscard]] std::optional<std::string> journalError() const;

private:
    /// The trash for the entry; with `create` false a missing trash that could be made is null.
    std::variant<std::shared_ptr<const TrashBin>, std::string> binFor(int holder, const std::string& name,
                                                                      const std::string& path, bool create);
    /// Why the home trash cannot take entries (see TrashBin::homeProblem), looked at once.
    const std::optional<std::string>& homeProblem();
    /// Appends the entry at `index` to the record; false (the error kept) when it cannot.
    bool record(size_t index);
    /// The trash the entry at `index` was placed in.
    std::shared_ptr<const TrashBin> binOf(size_t index);

    UserLocations locations_;
    TrashJournal journal_;
    StageHook hook_;
    mutable std::mutex mutex_;
    TrashOperation operation_;
    bool begun_ = false;
    bool recovered_ = false;
    bool finished_ = false;
    UniqueFd lock_;
    UniqueFd record_;
    std::optional<std::optional<std::string>> homeProblem_;
    std::optional<std::optional<std::string>> journalProblem_;
    std::optional<std::string> journalError_;
    std::map<std::pair<dev_t, std::uint64_t>, std::shared_ptr<const TrashBin>> bins_;
    std::map<size_t, std::shared_ptr<const TrashBin>> placedIn_;
};

}  // namespace tarnwick
