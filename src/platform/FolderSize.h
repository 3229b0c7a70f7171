#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tarnwick {

class WorkPool;

/// The sum of the apparent sizes (st_size) of every entry below `path`, files and folders alike,
/// `path` itself excluded; a file with several hard links counts once per link. Symbolic links
/// add nothing and are never followed (`path` itself may be one). A mount point inside the tree
/// (another device, or a bind mount) adds nothing and is not entered. An entry that vanishes
/// while the walk runs, or cannot be read, adds nothing. 0 when `path` cannot be opened as a
/// folder. The walk goes through descriptors alone (see FolderWalk.h): any depth up to the project's
/// limit, a bounded number of descriptors,
/// time linear in the entries. Large trees are shared out to the process's pool (as many threads
/// as it could start, down to none); the result is exact. Never throws.
[[nodiscard]] int64_t getFolderSize(const std::string& path);

/// The same on the calling thread alone.
[[nodiscard]] int64_t getFolderSizeSequentially(const std::string& path);

/// The same on `pool`, or on the calling thread alone when it is null; `afterListing`, when set, as below.
[[nodiscard]] int64_t getFolderSize(const std::string& path, WorkPool* pool,
                                    const std::function<void(int folderFd)>& afterListing);

/// Tests only: `afterListing` is called with each folder's descriptor right after the folder was
/// listed, before its entries are examined.
[[nodiscard]] int64_t getFolderSize(const std::string& path, bool parallel,
                                    const std::function<void(int folderFd)>& afterListing);

/// The space `paths` take on disk (allocated blocks), each inode once however many links or paths
/// reach it: a path inside another of `paths` adds nothing more. A link among `paths` counts as
/// itself, never followed; a missing path adds nothing. Folders are walked as `getFolderSize`
/// walks them, on `pool` (the calling thread alone when null). `entries`, when given, receives
/// how many entries were met: each path and everything listed below it, as a removal counts its
/// items. Never throws.
[[nodiscard]] int64_t getDiskUsage(const std::vector<std::string>& paths, WorkPool* pool,
                                   std::uint64_t* entries = nullptr);

}  // namespace tarnwick
