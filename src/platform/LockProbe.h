#pragma once

#include <sys/stat.h>

#include <string>

namespace tarnwick {

/// Whether a process holds a lock on a file, as far as a probe can tell.
enum class LockHolding {
    free,
    held,
    /// The file could not be opened, was replaced, or the probe failed.
    unknown,
};

/// Probes the regular file `path` (never through a link) for a lock another open file holds: an
/// exclusive `flock` taken without waiting and let go at once (Python's filelock and the hub lock
/// this way), and a record lock (`fcntl`). `expected` is the file's status as it was listed: a
/// file replaced since answers unknown.
[[nodiscard]] LockHolding probeLock(const std::string& path, const struct stat& expected);

}  // namespace tarnwick
