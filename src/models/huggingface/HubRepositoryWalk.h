#pragma once

// The one walk through a hub repository: the listing and status read that size it (as
// getFolderSize does) also give the reclaim look what it needs, and each link is read once.

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "models/ReclaimFinding.h"

namespace tarnwick {

class WorkPool;

/// A file's or folder's device and inode.
using FileIdentity = std::pair<dev_t, ino_t>;

/// A regular file of blobs/ that a finding may hold.
struct HubBlob {
    std::string name;
    ReclaimFile file;
    time_t modified = 0;
    time_t accessed = 0;
};

/// A snapshot folder no ref names.
struct StaleSnapshot {
    std::string revision;
    /// The blobs of this repository its links name, sorted, each once.
    std::vector<std::string> blobs;
    /// Regular files lying in it rather than linked.
    std::vector<ReclaimFile> files;
    /// It and the folders inside it.
    std::vector<FileIdentity> folders;
};

/// What links reach by identity rather than by name, wherever it lies.
struct HubReached {
    std::vector<FileIdentity> files;
    std::vector<FileIdentity> folders;
    /// A link whose target could not be known was met (a link to a folder, an unreadable one).
    bool unresolved = false;
};

/// What the link `name` in the open folder `parentFd` reaches when it names a folder: the folder,
/// the files and folders inside it and what the links inside name (a link to a file counts as the
/// file). Nothing for a dangling link or one that names no folder.
[[nodiscard]] HubReached reachThroughLink(int parentFd, const std::string& name);

/// What one repository holds, as far as the reclaim look needs it.
struct HubRepositoryContents {
    /// False when it is gone; `error` says why it could not be opened otherwise.
    bool found = false;
    int error = 0;
    time_t modified = 0;
    /// The sum of the apparent sizes below it, as getFolderSize gives it.
    int64_t size = 0;
    /// Every entry was listed and looked at.
    bool complete = true;
    /// Something in it is not a folder.
    bool hasEntries = false;
    /// Every ref was read; `refs` holds the commits they name, in lower case.
    bool refsRead = false;
    std::set<std::string> refs;
    /// Where a link was met whose target could not be known (empty when every one was).
    std::string unknownLinks;
    /// Snapshots no ref names, by revision; none when there is no ref, or one could not be read.
    std::vector<StaleSnapshot> stale;
    /// Regular blobs that only stale snapshots link to, by name.
    std::vector<HubBlob> staleBlobs;
    /// Regular blobs named by a SHA-256 that a named snapshot's weight file links to.
    std::vector<HubBlob> weights;
    /// Regular blobs named "….incomplete".
    std::vector<HubBlob> incomplete;
    /// The digest of every weight file of a stale snapshot (those of named ones are `weights`), and
    /// "" when weights lie in it that have none (a weight blob not named by a digest, a plain file in
    /// a snapshot, a blob no snapshot links to, anything in blobs/ that is not a regular file, a
    /// weight link written otherwise).
    std::set<std::string> weightDigests;
    /// The regular files and folders inside it, sorted.
    std::vector<FileIdentity> ownFiles;
    std::vector<FileIdentity> ownFolders;
    /// What its links reach by identity rather than by name, and the snapshot folders that are
    /// links, wherever these lie; sorted.
    std::vector<FileIdentity> reachedFiles;
    std::vector<FileIdentity> reachedFolders;
};

/// Walks the repository folder `path` (never through a link), its large folders shared out in
/// chunks on `pool`. Never throws but std::bad_alloc.
[[nodiscard]] HubRepositoryContents walkHubRepository(const std::string& path, WorkPool& pool);

}  // namespace tarnwick
