#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "trash/TrashBin.h"
#include "trash/TrashJournal.h"

namespace tarnwick {

/// Why the journal's `entry` does not name an entry Tarnwick would have made, or none: its name
/// must be one component, its original path absolute, its trash the one Tarnwick chooses for that
/// path (the home trash, or the user's own $topdir/.Trash/$uid or $topdir/.Trash-$uid of the
/// original's mount), and its identity recorded. A record is input, never proof.
[[nodiscard]] std::optional<std::string> recordProblem(const TrashJournal& journal,
                                                       const TrashedEntry& entry);

/// The trashes a run acts in, each opened once and checked to belong to the user.
class OpenedTrashes {
public:
    [[nodiscard]] std::variant<std::shared_ptr<const TrashBin>, std::string> open(const TrashedEntry& entry);

private:
    std::map<std::string, std::variant<std::shared_ptr<const TrashBin>, std::string>> opened_;
};

enum class Presence {
    /// What stands under the entry's name is what moved there, and its info file is Tarnwick's.
    ours,
    /// Nothing stands under the name.
    gone,
    /// Something else does: the user's own, or another tool's.
    other,
};

/// What `bin` holds under `entry`'s name, looked at beneath files/ without following links, its
/// identity compared with the recorded one (a record without one is never `ours`).
[[nodiscard]] Presence presenceOf(const TrashBin& bin, const TrashedEntry& entry, const std::string& date);

}  // namespace tarnwick
