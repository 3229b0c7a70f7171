#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

namespace tarnwick {

/// Whether some process holds a file open.
enum class HeldOpen { no, yes, unknown };

struct HeldOpenAnswer {
    /// One per file asked about, in order.
    std::vector<HeldOpen> files;
    /// Why an answer is unknown, when one is.
    std::string reason;
};

/// One file to ask about: its path, and its status as it was seen (the file is matched by device
/// and inode, so one replaced since is not taken for it).
struct OpenFileQuestion {
    std::string path;
    struct stat info;
};

/// Whether some process holds each file open. On Linux first by a write lease, which the kernel
/// grants only on a file no one else has open (the lease is let go at once); where no lease can be
/// taken (a file of another user, a filesystem without leases), by the descriptors every process
/// holds in /proc/<pid>/fd. A process whose descriptors cannot be looked at leaves unknown the files
/// its user owns (a process writes the files it creates as itself); so does a /proc that hides
/// processes, more descriptors than are looked through, or a system with neither.
[[nodiscard]] HeldOpenAnswer filesHeldOpen(const std::vector<OpenFileQuestion>& files);

}  // namespace tarnwick
