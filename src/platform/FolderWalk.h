#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <functional>
#include <string>

#include "platform/DirectoryEntries.h"

namespace tarnwick {

class WorkPool;

/// How many levels below its start any walk of the project enters: a folder deeper than this is
/// not entered and the walk counts as incomplete. Deeper than PATH_MAX allows a path to reach
/// (each level takes at least two characters), so only a tree built through descriptors meets it.
inline constexpr size_t kFolderWalkDepthLimit = 4096;

/// One entry a walk meets.
struct WalkEntry {
    /// The open folder holding it, for *at calls; valid during the visit only.
    int folderFd;
    /// That folder's path: the start as given, then "/NAME" for each level.
    const std::string& folderPath;
    const std::string& name;
    /// Its type (a DT_ value), looked up on the entry when the listing gives none.
    unsigned char type;
    /// Its own status (never through a link) when the walk looked it up, else null.
    const struct stat* status;
    /// The level of the folder holding it: 0 for the start's own entries.
    size_t depth;
};

/// What a visit answers: false marks the walk incomplete and, for a folder, leaves it unentered.
using WalkVisitor = std::function<bool(const WalkEntry& entry)>;

/// How a walk goes (each default is the project's rule).
struct FolderWalkOptions {
    /// Folders more levels below the start than this are not entered (the walk is then incomplete).
    size_t maxDepth = kFolderWalkDepthLimit;
    /// A folder on another mount than the start's (another device or a bind mount) is passed over
    /// unvisited and unentered, which leaves the walk complete.
    bool sameFileSystem = true;
    /// Every entry's status is looked up (fstatat, no link followed) and handed to the visit.
    bool statEntries = false;
    /// An entry this refuses is passed over before anything is looked up; null takes every one.
    std::function<bool(const DirectoryEntry& entry)> filter;
    /// Shares the walk out to this pool (big listings in chunks, subfolders as tasks), in no
    /// particular order and with visits on several threads at once; null walks on the calling
    /// thread alone, depth first in listing order, each folder entered when it is met.
    WorkPool* pool = nullptr;
    /// Tests only: called with each folder's descriptor right after it was listed.
    std::function<void(int folderFd)> afterListing;
    /// Without a pool only: called once the walk is done with a folder, after everything inside
    /// it, for the start and for each folder a visit accepted. `depth` is that of its entries (0
    /// for the start); `whole` says that it was entered, listed whole, and each of its entries
    /// looked up and visited as asked (one that vanished meanwhile included).
    std::function<void(const std::string& folderPath, size_t depth, bool whole)> leave;
};

/// How a walk went.
struct FolderWalkOutcome {
    /// The start could be opened (and, with sameFileSystem, its mount identified).
    bool opened = false;
    /// Everything below the start was read and every visit answered true. An entry that vanished
    /// during the walk leaves it complete; a listing, status or opening that failed otherwise does not.
    bool complete = false;
    /// The walk ran out of memory part-way (its visits may be short).
    bool aborted = false;
    /// How many entries were listed below the start, folders included.
    size_t listed = 0;
};

/// Walks the tree below the folder `path` through descriptors alone (openat, fdopendir, fstatat
/// relative to each parent; never following a link below the start, which may itself be one),
/// any depth up to the limit with a bounded number of descriptors, calling `visit` for each entry
/// the filter takes and entering each folder the visit accepts. Never throws.
[[nodiscard]] FolderWalkOutcome walkFolder(const std::string& path, const FolderWalkOptions& options,
                                           const WalkVisitor& visit);

/// The same below the open folder `fd` (left open and usable), whose path is `path`.
[[nodiscard]] FolderWalkOutcome walkFolderAt(int fd, const std::string& path,
                                             const FolderWalkOptions& options, const WalkVisitor& visit);

}  // namespace tarnwick
