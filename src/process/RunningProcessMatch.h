#pragma once

#include <optional>
#include <string>
#include <vector>

#include "process/ProcessTable.h"

namespace tarnwick {

/// One process found running a tool: its id and its command line (arguments joined by spaces).
struct RunningProcess {
    long pid = -1;
    std::string commandLine;

    bool operator==(const RunningProcess&) const = default;
};

/// What shows that a tool runs: the names its processes go by, and the files and folders it runs
/// from (expanded, patterns resolved).
struct ProcessMatch {
    std::vector<std::string> names;
    std::vector<std::string> locations;

    bool operator==(const ProcessMatch&) const = default;
};

/// A running check's answer: the process that runs the tool, none, or why nobody can tell.
struct RunningCheck {
    std::optional<RunningProcess> running;
    std::optional<std::string> unknown;

    bool operator==(const RunningCheck&) const = default;
};

/// The first process of `table` other than `self` that runs the tool: one whose executable, whose
/// `argv[0]` path or, for an interpreter (sh, node, python, ...), whose script lies in one of the
/// locations (as written or with links resolved); or one of `user`'s whose name is one of the
/// names: its short name, or its program's file name alone or followed by its next arguments
/// ("codex app-server"), or the module after `-m`. A zombie and a kernel thread run nothing; a
/// file merely named on a command line (`tail -f ~/.claude/settings.json`) does not count.
[[nodiscard]] std::optional<RunningProcess> firstRunning(const ProcessTable& table, const ProcessMatch& match,
                                                         long self, long user);

/// `firstRunning` over what `source` lists, for this process and its user; unknown when the table
/// cannot be read. A match without names (a tool never considered running) answers none without
/// reading anything.
[[nodiscard]] RunningCheck checkRunning(const ProcessTableSource& source, const ProcessMatch& match);

}  // namespace tarnwick
