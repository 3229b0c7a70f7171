#include "deletion/TrashMove.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "deletion/PreservationReasons.h"
#include "deletion/TrashDestination.h"
#include "platform/DirectoryEntries.h"
#include "platform/FolderOpening.h"
#include "platform/FolderSize.h"
#include "platform/OpenFolderFlags.h"
#include "platform/SystemError.h"
#include "platform/UniqueFd.h"
#include "platform/WorkPool.h"

namespace tarnwick {

namespace {

// The look inside holds one descriptor per level; deeper trees are not moved with it.
constexpr size_t kMaximumShieldDepth = 200;
// Times an entry that changed while it moved is looked at again before it is left in place.
constexpr int kMaximumAttempts = 3;

bool sameInode(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

DeletionReport failureReport(std::string message) { return {.failures = {std::move(message)}}; }

std::string changedMessage(const std::string& caller) {
    return caller + ": changed while it was being moved to the Trash; it stays";
}

// What a folder in the trash holds: the disk space it takes, as `du -B1` counts it (each inode
// once), for directorysizes and the journal, and its items, itself included, as a deletion counts
// them; measured across the process's pool.
struct MovedFolder {
    std::int64_t onDisk = 0;
    std::uint64_t items = 1;
};

MovedFolder movedFolder(const std::string& folder) {
    MovedFolder moved;
    moved.onDisk = getDiskUsage({folder}, &WorkPool::shared(), &moved.items);
    moved.items = std::max<std::uint64_t>(moved.items, 1);
    return moved;
}

// How a checked rename ended.
enum class Move {
    moved,
    gone,           // nothing there any more
    failed,         // errno says why
    swapped,        // something else stood at the name; it is back in place
    changedInside,  // something to keep appeared inside meanwhile; it is back in place
    stranded,       // moved but could not go back: errno says why
};

// Moves a folder but what stays in place: other filesystems always, and with the Safety Shield
// on, credentials and what the policy keeps besides.
class ShieldedMove {
public:
    ShieldedMove(const WalkPolicy& policy, MountIdentity mount)
        : policy_(policy), mount_(mount), shield_(policy.preserveCredentials) {}

    bool tooDeep = false;
    /// Entries the looks inside have listed, to count what a folder moved in one rename held.
    std::uint64_t entriesLooked = 0;

    // Why `entry` of the open folder `fd` named `folder` (at canonical `path`) stays; none when it
    // may go.
    [[nodiscard]] std::optional<std::string> protection(int fd, const std::string& folder,
                                                        const DirectoryEntry& entry,
                                                        const std::string& path) const {
        if (!shield_) return std::nullopt;
        if (auto reason = policy_.matcher->credentialEntryReason(folder, entry.name))
            return credentialPreservationReason(*reason);
        if (policy_.explicitCredentials != nullptr && policy_.explicitCredentials->count(path) > 0)
            return std::string(kReasonExplicitCredential);
        if (auto reason = policy_.matcher->contentReason(fd, entry.name, entry.type))
            return credentialPreservationReason(*reason);
        return std::nullopt;
    }

    // Whether anything below the open folder `fd` (named `folder`, at canonical `path`, `caller` in
    // the caller's form) stays.
    bool holdsKept(int fd, const std::string& folder, const std::string& path, const std::string& caller,
                   size_t depth) {
        if (depth > kMaximumShieldDepth) {
            tooDeep = true;
            return true;
        }
        std::vector<DirectoryEntry> entries;
        if (listFolder(fd, entries) != 0) return true;
        if (policy_.afterOpeningDirectory) policy_.afterOpeningDirectory(caller);
        entriesLooked += entries.size();
        for (const auto& entry : entries) {
            std::string inner = path + "/" + entry.name;
            if (protection(fd, folder, entry, inner)) return true;
            // Only a folder can hold another filesystem: files need no opening.
            bool keepsFiles = shield_ && policy_.preserveUnrecognized;
            if (!keepsFiles && entry.type != DT_DIR && entry.type != DT_UNKNOWN) continue;
            UniqueFd child(openat(fd, entry.name.c_str(), kOpenFolder));
            if (!child.valid()) {
                if (errno == ENOENT) continue;
                if (errno != ENOTDIR && errno != ELOOP) return true;
                if (keepsFiles) return true;
                continue;
            }
            auto mount = mountIdentityAt(child.get(), "");
            if (!mount || isOtherMount(mount_, *mount)) return true;
            if (holdsKept(child.get(), entry.name, inner, caller + "/" + entry.name, depth + 1)) return true;
        }
        return false;
    }

    // Renames `name` in `from`, inspected as `inspected`, to `newName` in `to`; then makes sure
    // what moved is what was inspected and, for a folder open as `folder` with the Shield on, that
    // nothing to keep appeared inside it before it moved. Otherwise it goes back where it was.
    Move moveChecked(int from, const std::string& name, int to, const std::string& newName,
                     const struct stat& inspected, int folder, const std::string& path,
                     const std::string& caller, size_t depth) {
        if (renameWithoutReplacing(from, name.c_str(), to, newName.c_str()) != 0)
            return errno == ENOENT ? Move::gone : Move::failed;
        struct stat moved;
        Move outcome = Move::moved;
        if (fstatat(to, newName.c_str(), &moved, AT_SYMLINK_NOFOLLOW) != 0 || !sameInode(moved, inspected)) {
            outcome = Move::swapped;
        } else if (folder >= 0 && shield_) {
            // What was written inside before the rename moved with it: looked for again, in the trash.
            if (holdsKept(folder, name, path, caller, depth)) outcome = Move::changedInside;
        }
        if (outcome == Move::moved) return outcome;
        if (renameWithoutReplacing(to, newName.c_str(), from, name.c_str()) != 0) return Move::stranded;
        return outcome;
    }

    // Moves what may go from the open folder `fd` into the open mirror folder `mirror`.
    void moveInside(int fd, const std::string& folder, const std::string& path, const std::string& caller,
                    int mirror, size_t depth, DeletionReport& report) {
        std::vector<DirectoryEntry> entries;
        if (int error = listFolder(fd, entries)) {
            report.failures.push_back(pathFailure(caller, error));
            return;
        }
        for (const auto& entry : entries) {
            std::string inner = path + "/" + entry.name;
            std::string innerCaller = caller + "/" + entry.name;
            if (auto reason = protection(fd, folder, entry, inner)) {
                keep(report, innerCaller, std::move(*reason));
                continue;
            }
            int attempt = 0;
            while (!moveEntry(fd, entry.name, inner, innerCaller, mirror, depth, report)) {
                if (++attempt == kMaximumAttempts) {
                    report.failures.push_back(changedMessage(innerCaller));
                    break;
                }
            }
        }
    }

private:
    // One entry of moveInside; false when it changed while it moved and is to be looked at again.
    bool moveEntry(int fd, const std::string& name, const std::string& inner, const std::string& innerCaller,
                   int mirror, size_t depth, DeletionReport& report) {
        UniqueFd child(openat(fd, name.c_str(), kOpenFolder));
        if (!child.valid()) {
            if (errno == ENOENT) return true;
            if (errno != ENOTDIR && errno != ELOOP) {
                report.failures.push_back(pathFailure(innerCaller, errno));
                return true;
            }
            // A file or a link (a folder swapped for one is moved as what it is now).
            if (shield_ && policy_.preserveUnrecognized) {
                keep(report, innerCaller, std::string(kReasonUncertainData));
                return true;
            }
            struct stat info;
            if (fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT) report.failures.push_back(pathFailure(innerCaller, errno));
                return true;
            }
            if (S_ISDIR(info.st_mode)) return false;  // a folder again: looked at as one
            return settle(moveChecked(fd, name, mirror, name, info, -1, inner, innerCaller, depth),
                          innerCaller, report);
        }
        if (depth + 1 > kMaximumShieldDepth) {
            // Each level mirrored holds a descriptor: what lies deeper stays where it is.
            report.failures.push_back(
                innerCaller + ": not moved to the Trash: too deep for the Safety Shield to look through");
            return true;
        }
        struct stat info;
        if (fstat(child.get(), &info) != 0) {
            report.failures.push_back(pathFailure(innerCaller, errno));
            return true;
        }
        auto mount = mountIdentityAt(child.get(), "");
        if (!mount || isOtherMount(mount_, *mount)) {
            keep(report, innerCaller, std::string(kReasonOtherFilesystem));
            return true;
        }
        size_t lookedBefore = entriesLooked;
        if (!holdsKept(child.get(), name, inner, innerCaller, depth + 1)) {
            // A folder moved in one rename moved every item the look met in it, as a deletion counts them.
            std::uint64_t items = entriesLooked - lookedBefore + 1;
            Move moved =
                moveChecked(fd, name, mirror, name, info, child.get(), inner, innerCaller, depth + 1);
            if (moved != Move::changedInside) return settle(moved, innerCaller, report, items);
        }
        if (mkdirat(mirror, name.c_str(), 0700) != 0 && errno != EEXIST) {
            report.failures.push_back(pathFailure(innerCaller, errno));
            return true;
        }
        UniqueFd innerMirror(openat(mirror, name.c_str(), kOpenFolder));
        if (!innerMirror.valid()) {
            report.failures.push_back(pathFailure(innerCaller, errno));
            return true;
        }
        size_t movedBefore = report.removed.size();
        moveInside(child.get(), name, inner, innerCaller, innerMirror.get(), depth + 1, report);
        (void)fchmod(innerMirror.get(), info.st_mode & 07777);
        // A mirror that took nothing would restore as nothing: it goes again.
        if (report.removed.size() == movedBefore) (void)unlinkat(mirror, name.c_str(), AT_REMOVEDIR);
        return true;
    }

    // Reports a checked rename; false when the entry is to be looked at again.
    static bool settle(Move moved, const std::string& caller, DeletionReport& report,
                       std::uint64_t items = 1) {
        switch (moved) {
            case Move::moved:
                report.removed.push_back(caller);
                report.removedItemCount += items;
                return true;
            case Move::gone: return true;
            case Move::failed: report.failures.push_back(pathFailure(caller, errno)); return true;
            case Move::stranded:
                report.failures.push_back(caller +
                                          ": changed while it was being moved to the Trash and could "
                                          "not be put back: " +
                                          std::strerror(errno));
                return true;
            case Move::swapped:
            case Move::changedInside: return false;
        }
        return true;
    }

    static void keep(DeletionReport& report, const std::string& path, std::string reason) {
        report.preserved.push_back(path);
        report.preservationReasons.emplace(path, std::move(reason));
    }

    const WalkPolicy& policy_;
    MountIdentity mount_;
    bool shield_;
};

// The whole entry in one checked rename; none when it changed meanwhile and is to be looked at
// again. `folder` is the entry open as a folder, or -1.
std::optional<DeletionReport> moveWhole(int parent, const std::string& name, const std::string& caller,
                                        const struct stat& inspected, int folder,
                                        const std::string& canonical, ShieldedMove& shielded,
                                        TrashDestination& trash, bool& keepsInside) {
    bool isFolder = S_ISDIR(inspected.st_mode);
    auto placed = trash.place(parent, name, caller, false);
    if (auto* error = std::get_if<std::string>(&placed)) return failureReport(*error);
    auto& placement = std::get<TrashDestination::Placement>(placed);
    int files = placement.folder;
    Move moved =
        shielded.moveChecked(parent, name, files, placement.name, inspected, folder, canonical, caller, 0);
    if (moved != Move::moved) {
        int error = errno;
        if (moved == Move::stranded) {
            // What took its place is in the trash under this entry: it stays listed there.
            trash.moved(placement, 0, isFolder);
            return failureReport(caller +
                                 ": changed while it was being moved to the Trash and could not be put "
                                 "back from " +
                                 placement.path + ": " + std::strerror(error));
        }
        trash.failed(placement);
        if (moved == Move::changedInside) keepsInside = true;
        if (moved == Move::swapped || moved == Move::changedInside) return std::nullopt;
        if (moved == Move::gone) return DeletionReport{};
        return failureReport(pathFailure(caller, error));
    }
    std::string destination = placement.path;
    MovedFolder sized = isFolder ? movedFolder(destination)
                                 : MovedFolder{static_cast<std::int64_t>(inspected.st_blocks) * 512, 1};
    trash.moved(placement, sized.onDisk, isFolder);
    DeletionReport report{.removed = {caller}, .removedItemCount = sized.items};
    report.trashed.emplace_back(caller, destination);
    return report;
}

// One look at the target and its move; none when it changed meanwhile and is to be looked at again.
std::optional<DeletionReport> attemptMove(int parent, const std::string& name, const std::string& canonical,
                                          const std::string& caller, const WalkPolicy& policy,
                                          TrashDestination& trash) {
    ShieldedMove unshielded(policy, {});
    UniqueFd folder(openat(parent, name.c_str(), kOpenFolder));
    struct stat info;
    if (!folder.valid()) {
        if (errno == ENOENT) return DeletionReport{};
        if (errno != ENOTDIR && errno != ELOOP) return failureReport(pathFailure(caller, errno));
        // A file, or a folder swapped for a file or a link since it was examined: moved as what it is now.
        if (fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT ? DeletionReport{} : failureReport(pathFailure(caller, errno));
        if (S_ISDIR(info.st_mode)) return std::nullopt;
        if (policy.expected != nullptr && targetIdentityOf(info) != *policy.expected)
            return failureReport(changedSincePlan(caller));
        bool unused = false;
        return moveWhole(parent, name, caller, info, -1, canonical, unshielded, trash, unused);
    }
    auto mount = mountIdentityAt(folder.get(), "");
    if (!mount || fstat(folder.get(), &info) != 0) return failureReport(pathFailure(caller, errno));
    if (policy.expected != nullptr && targetIdentityOf(info) != *policy.expected)
        return failureReport(changedSincePlan(caller));
    ShieldedMove shielded(policy, *mount);
    bool keepsInside = false;
    // Nothing is kept with the Shield off but other filesystems, which the mount table names.
    bool movesWhole = !policy.preserveCredentials && mountsBelow(folder.get()) == false;
    if (movesWhole || !shielded.holdsKept(folder.get(), name, canonical, caller, 0)) {
        auto whole =
            moveWhole(parent, name, caller, info, folder.get(), canonical, shielded, trash, keepsInside);
        if (!keepsInside) return whole;
    }
    if (shielded.tooDeep && !policy.preserveCredentials) {
        return failureReport(caller +
                             ": not moved to the Trash: too deep to look through for other "
                             "filesystems; nothing was moved");
    }
    if (shielded.tooDeep) {
        return failureReport(caller +
                             ": not moved to the Trash: too deep for the Safety Shield to look through; "
                             "nothing was moved");
    }

    auto placed = trash.place(parent, name, caller, true);
    if (auto* error = std::get_if<std::string>(&placed)) return failureReport(*error);
    auto& placement = std::get<TrashDestination::Placement>(placed);
    int files = placement.folder;
    UniqueFd mirror;
    if (mkdirat(files, placement.name.c_str(), 0700) != 0 ||
        !(mirror = UniqueFd(openat(files, placement.name.c_str(), kOpenFolder))).valid()) {
        int error = errno;
        trash.failed(placement);
        return failureReport(pathFailure(caller, error));
    }
    DeletionReport report;
    shielded.moveInside(folder.get(), name, canonical, caller, mirror.get(), 1, report);
    (void)fchmod(mirror.get(), info.st_mode & 07777);
    if (report.removed.empty()) {
        // Everything stayed: no trash entry for it.
        (void)unlinkat(files, placement.name.c_str(), AT_REMOVEDIR);
        trash.failed(placement);
        return report;
    }
    std::string destination = placement.path;
    trash.moved(placement, movedFolder(destination).onDisk, true);
    report.trashed.emplace_back(caller, destination);
    return report;
}

}  // namespace

DeletionReport moveToTrash(int parent, const std::string& name, const std::string& canonical,
                           const std::string& caller, bool /*isFolder*/, const WalkPolicy& policy,
                           TrashDestination& trash) {
    for (int attempt = 0; attempt < kMaximumAttempts; ++attempt) {
        if (auto report = attemptMove(parent, name, canonical, caller, policy, trash))
            return std::move(*report);
    }
    return failureReport(changedMessage(caller));
}

}  // namespace tarnwick
