#include "deletion/TrashMove.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "deletion/InodeLedger.h"
#include "deletion/PreservationReasons.h"
#include "deletion/SafeDeletionEngine.h"
#include "deletion/TreeWalk.h"
#include "platform/DirectoryEntries.h"
#include "platform/SystemError.h"
#include "platform/UniqueFd.h"
#include "trash/FolderOpening.h"
#include "trash/TrashSession.h"

namespace tarnwick {

namespace {

constexpr int kOpenFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// The look inside holds one descriptor per level; deeper trees are not moved with it.
constexpr size_t kMaximumShieldDepth = 200;

// The items of the folder `name` in `holder`, itself included, as a deletion would count them.
std::uint64_t itemsIn(int holder, const std::string& name, const std::string& caller) {
    InodeLedger ledger;
    WalkPolicy counting;
    counting.plan = &ledger;
    DeletionReport counted = walkDirectory(holder, name, caller, caller, counting);
    return std::max<std::uint64_t>(counted.removedSize.items, 1);
}

// Moves a folder but what stays in place: other filesystems always, and with the Safety Shield
// on, credentials and what the policy keeps besides.
class ShieldedMove {
public:
    ShieldedMove(const WalkPolicy& policy, MountIdentity mount)
        : policy_(policy), mount_(mount), shield_(policy.preserveCredentials) {}

    bool tooDeep = false;

    // Why `name` inside the folder named `folder` (at canonical `path`) stays; none when it may go.
    [[nodiscard]] std::optional<std::string> protection(const std::string& folder, const std::string& name,
                                                        const std::string& path) const {
        if (!shield_) return std::nullopt;
        if (auto reason = policy_.matcher->credentialEntryReason(folder, name))
            return credentialPreservationReason(*reason);
        if (policy_.explicitCredentials != nullptr && policy_.explicitCredentials->count(path) > 0)
            return std::string(kReasonExplicitCredential);
        return std::nullopt;
    }

    // Whether anything below the open folder `fd` (named `folder`, at canonical `path`) stays.
    bool holdsKept(int fd, const std::string& folder, const std::string& path, size_t depth) {
        if (depth > kMaximumShieldDepth) {
            tooDeep = true;
            return true;
        }
        std::vector<DirectoryEntry> entries;
        if (listFolder(fd, entries) != 0) return true;
        for (const auto& entry : entries) {
            std::string inner = path + "/" + entry.name;
            if (protection(folder, entry.name, inner)) return true;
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
            if (holdsKept(child.get(), entry.name, inner, depth + 1)) return true;
        }
        return false;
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
            if (auto reason = protection(folder, entry.name, inner)) {
                keep(report, innerCaller, std::move(*reason));
                continue;
            }
            UniqueFd child(openat(fd, entry.name.c_str(), kOpenFolder));
            if (!child.valid()) {
                if (errno == ENOENT) continue;
                if (errno != ENOTDIR && errno != ELOOP) {
                    report.failures.push_back(pathFailure(innerCaller, errno));
                    continue;
                }
                // A file or a link (a folder swapped for one is moved as what it is now).
                if (shield_ && policy_.preserveUnrecognized) {
                    keep(report, innerCaller, std::string(kReasonUncertainData));
                    continue;
                }
                move(fd, entry.name, mirror, innerCaller, report);
                continue;
            }
            auto mount = mountIdentityAt(child.get(), "");
            if (!mount || isOtherMount(mount_, *mount)) {
                keep(report, innerCaller, std::string(kReasonOtherFilesystem));
                continue;
            }
            if (!holdsKept(child.get(), entry.name, inner, depth + 1)) {
                move(fd, entry.name, mirror, innerCaller, report, true);
                continue;
            }
            struct stat info;
            if (fstat(child.get(), &info) != 0) {
                report.failures.push_back(pathFailure(innerCaller, errno));
                continue;
            }
            if (mkdirat(mirror, entry.name.c_str(), 0700) != 0 && errno != EEXIST) {
                report.failures.push_back(pathFailure(innerCaller, errno));
                continue;
            }
            UniqueFd innerMirror(openat(mirror, entry.name.c_str(), kOpenFolder));
            if (!innerMirror.valid()) {
                report.failures.push_back(pathFailure(innerCaller, errno));
                continue;
            }
            size_t movedBefore = report.removed.size();
            moveInside(child.get(), entry.name, inner, innerCaller, innerMirror.get(), depth + 1, report);
            (void)fchmod(innerMirror.get(), info.st_mode & 07777);
            // A mirror that took nothing would restore as nothing: it goes again.
            if (report.removed.size() == movedBefore)
                (void)unlinkat(mirror, entry.name.c_str(), AT_REMOVEDIR);
        }
    }

private:
    static void keep(DeletionReport& report, const std::string& path, std::string reason) {
        report.preserved.push_back(path);
        report.preservationReasons.emplace(path, std::move(reason));
    }

    static void move(int from, const std::string& name, int mirror, const std::string& caller,
                     DeletionReport& report, bool isFolder = false) {
        if (renameWithoutReplacing(from, name.c_str(), mirror, name.c_str()) == 0) {
            report.removed.push_back(caller);
            report.removedItemCount += isFolder ? itemsIn(mirror, name, caller) : 1;
        } else if (errno != ENOENT) {
            report.failures.push_back(pathFailure(caller, errno));
        }
    }

    const WalkPolicy& policy_;
    MountIdentity mount_;
    bool shield_;
};

DeletionReport failureReport(std::string message) { return {{}, {}, {std::move(message)}}; }

// What a folder in the trash holds: its disk space as `du -B1` counts it (each inode once), for
// directorysizes and the journal, and its items, for the count of what moved; the deletion
// engine's own plan measures it.
ByteSizes folderSizes(const std::string& folder) {
    InodeLedger ledger;
    return SafeDeletionEngine().planItem(folder, false, {}, false, ledger).report.removedSize;
}

std::int64_t folderDiskUsage(const std::string& folder) {
    return static_cast<std::int64_t>(folderSizes(folder).onDisk);
}

// The whole entry in one rename.
DeletionReport moveWhole(int parent, const std::string& name, const std::string& caller, bool isFolder,
                         TrashSession& trash) {
    auto placed = trash.place(parent, name, caller, false);
    if (auto* error = std::get_if<std::string>(&placed)) return failureReport(*error);
    auto& placement = std::get<TrashSession::Placement>(placed);
    if (renameWithoutReplacing(parent, name.c_str(), placement.bin->filesFd(), placement.name.c_str()) != 0) {
        int error = errno;
        trash.failed(placement);
        if (error == ENOENT) return {};
        return failureReport(pathFailure(caller, error));
    }
    std::string destination = placement.bin->filesPath(placement.name);
    std::int64_t size = 0;
    // A folder moved in one rename moved every item in it, as a deletion would count them.
    std::uint64_t items = 1;
    struct stat info;
    if (isFolder) {
        ByteSizes moved = folderSizes(destination);
        size = static_cast<std::int64_t>(moved.onDisk);
        items = std::max<std::uint64_t>(moved.items, 1);
    } else if (fstatat(placement.bin->filesFd(), placement.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        size = static_cast<std::int64_t>(info.st_blocks) * 512;
    }
    trash.moved(placement, size, isFolder);
    DeletionReport report{{caller}, {}, {}, items};
    report.trashed.emplace_back(caller, destination);
    return report;
}

}  // namespace

DeletionReport moveToTrash(int parent, const std::string& name, const std::string& canonical,
                           const std::string& caller, bool isFolder, const WalkPolicy& policy,
                           TrashSession& trash) {
    if (!isFolder) return moveWhole(parent, name, caller, isFolder, trash);

    UniqueFd folder(openat(parent, name.c_str(), kOpenFolder));
    if (!folder.valid()) {
        if (errno == ENOENT) return {};
        // Swapped for a file or a link since it was examined: moved as what it is now.
        if (errno == ENOTDIR || errno == ELOOP) return moveWhole(parent, name, caller, false, trash);
        return failureReport(pathFailure(caller, errno));
    }
    auto mount = mountIdentityAt(folder.get(), "");
    if (!mount) return failureReport(pathFailure(caller, errno));
    ShieldedMove shielded(policy, *mount);
    if (!shielded.holdsKept(folder.get(), name, canonical, 0))
        return moveWhole(parent, name, caller, true, trash);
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
    auto& placement = std::get<TrashSession::Placement>(placed);
    int files = placement.bin->filesFd();
    struct stat info;
    UniqueFd mirror;
    if (fstat(folder.get(), &info) != 0 || mkdirat(files, placement.name.c_str(), 0700) != 0 ||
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
    std::string destination = placement.bin->filesPath(placement.name);
    trash.moved(placement, folderDiskUsage(destination), true);
    report.trashed.emplace_back(caller, destination);
    return report;
}

}  // namespace tarnwick
