#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "platform/MountIdentity.h"
#include "platform/UniqueFd.h"
#include "trash/TrashInfo.h"

namespace tarnwick {

struct UserLocations;

/// One freedesktop.org trash folder, opened: its `files/` and `info/` folders and its
/// `directorysizes` cache. Moves into it are renames, so it only takes entries of its own mount.
class TrashBin {
public:
    /// The home trash, $XDG_DATA_HOME/Trash, created when missing.
    [[nodiscard]] static std::variant<TrashBin, std::string> home(const UserLocations& locations);
    /// The trash of the mount whose top folder is `topdir`: a valid $topdir/.Trash/$uid (the
    /// shared folder a sticky, real folder), else $topdir/.Trash-$uid, created when missing.
    [[nodiscard]] static std::variant<TrashBin, std::string> onMount(const std::string& topdir);
    /// Opens the trash folder at `location` as it stands (for restoring and emptying); `topdir` is
    /// empty for the home trash.
    [[nodiscard]] static std::variant<TrashBin, std::string> existing(const std::string& location,
                                                                      const std::string& topdir);

    /// Why the home trash at `location` cannot take entries, or none: it, its files/ and info/
    /// must be real folders of this user (or not exist yet, to be made), reached without a link.
    [[nodiscard]] static std::optional<std::string> homeProblem(const std::string& location);

    /// The name an entry called `name` starts from in files/: itself, shortened (at a character
    /// boundary) where "NAME.trashinfo" and a ".N" suffix would not fit in a file name.
    [[nodiscard]] static std::string entryBase(const std::string& name);

    /// The top folder of the mount that holds the absolute path `path` (its parent must exist).
    [[nodiscard]] static std::string mountTopFolder(const std::string& path);

    [[nodiscard]] const std::string& location() const { return location_; }
    /// Empty for the home trash.
    [[nodiscard]] const std::string& topdir() const { return topdir_; }
    [[nodiscard]] const MountIdentity& mount() const { return mount_; }
    [[nodiscard]] int filesFd() const { return files_.get(); }
    /// Whether the trash folder, its files/ and its info/ belong to this user.
    [[nodiscard]] bool ownedByUser() const;
    [[nodiscard]] std::string filesPath(const std::string& name) const {
        return location_ + "/files/" + name;
    }
    [[nodiscard]] std::string infoPath(const std::string& name) const {
        return location_ + "/info/" + name + ".trashinfo";
    }

    /// The Path an info file here holds for `original`: itself in the home trash, relative to the
    /// top folder in a mount's trash.
    [[nodiscard]] std::string storedPath(const std::string& original) const;
    /// The absolute original path a stored Path stands for.
    [[nodiscard]] std::string originalPath(const std::string& stored) const;

    /// Creates `NAME.trashinfo` with O_EXCL for the first free NAME of `base`, "base.2", ...
    /// whose `files/NAME` is free too, and writes `info` into it, setting `name`. An
    /// error message when no info file could be made.
    [[nodiscard]] std::optional<std::string> reserve(const std::string& base, const TrashInfo& info,
                                                     std::string& name) const;
    /// Removes the info file of `name` (after a move that failed, or once it moved back).
    void discard(const std::string& name) const;
    /// The names of every info file here, without ".trashinfo".
    [[nodiscard]] std::vector<std::string> infoNames() const;
    /// The info file of `name`, parsed; none when missing or unreadable.
    [[nodiscard]] std::optional<TrashInfo> readInfo(const std::string& name) const;

    /// Adds the `directorysizes` line of the folder entry `name`, a fresh name (appended, so each
    /// costs one write).
    void recordDirectorySize(const std::string& name, std::int64_t size) const;
    /// Drops the `directorysizes` lines of `names`, in one rewrite.
    void forgetDirectorySizes(const std::vector<std::string>& names) const;

private:
    static std::variant<TrashBin, std::string> open(UniqueFd folder, std::string location, std::string topdir,
                                                    bool create);

    std::string location_;
    std::string topdir_;
    MountIdentity mount_;
    UniqueFd folder_;
    UniqueFd files_;
    UniqueFd info_;
};

}  // namespace tarnwick
