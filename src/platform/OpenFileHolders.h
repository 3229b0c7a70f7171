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

/// Looks for each file (by its device and inode) among the descriptors every process holds, through
/// /proc/<pid>/fd on Linux. A process whose descriptors cannot be looked at leaves unknown the files
/// its user owns (a process writes the files it creates as itself); so does a /proc that hides
/// processes, more descriptors than are looked through, or a system without /proc.
[[nodiscard]] HeldOpenAnswer filesHeldOpen(const std::vector<struct stat>& files);

}  // namespace tarnwick
