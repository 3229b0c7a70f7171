#pragma once

#include <string>
#include <vector>

namespace tarnwick {

/// One process of the process list: its id and its command line as `ps` shows it.
struct RunningProcess {
    long pid = -1;
    std::string commandLine;

    bool operator==(const RunningProcess&) const = default;
};

/// The process list with this process and its ancestors left out: from `ps -axo
/// pid=,ppid=,comm=,args=` output, each kept line as its pid (-1 for a line of another shape) and
/// the rest of the line without the two number columns.
[[nodiscard]] std::vector<RunningProcess> processListWithoutLineage(const std::string& psOutput, long self);

/// The command line of a `comm args` rest: the command name column dropped where the arguments
/// start with that name; the whole rest, trimmed, otherwise.
[[nodiscard]] std::string commandLineOf(const std::string& rest);

}  // namespace tarnwick
