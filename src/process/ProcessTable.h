#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "process/CommandExecuting.h"

namespace tarnwick {

/// One process as the system describes it.
struct ProcessEntry {
    long pid = -1;
    /// The real user id; -1 when unknown.
    long uid = -1;
    /// The kernel's short name for it (Linux `comm`, at most 15 bytes; the executable on macOS).
    std::string name;
    /// Its argument vector; empty for a kernel thread or a process that has ended (a zombie).
    std::vector<std::string> arguments;
    /// The file it executes, as the system resolved it; "" when the system does not say.
    std::string executable;
    /// Its working folder, for arguments that are relative paths; "" when unknown.
    std::string workingFolder;
    bool zombie = false;

    bool operator==(const ProcessEntry&) const = default;
};

/// Every process the system lists, or why the list cannot be had. A table that could not be read
/// whole is no proof that a process is absent.
struct ProcessTable {
    std::vector<ProcessEntry> processes;
    std::optional<std::string> unreadable;
};

using ProcessTableSource = std::function<ProcessTable()>;

/// The processes of a /proc-like folder (`procRoot`): one numeric folder per process holding
/// `status`, `comm`, `cmdline` and the links `exe` and `cwd`. A process that ends while it is
/// read is left out; another user's process whose details are closed to us is left out too. A
/// folder that cannot be listed, one of our own processes that cannot be read, or a table that
/// does not hold `self` (the reading process) makes the table unreadable.
[[nodiscard]] ProcessTable readProcFolder(const std::string& procRoot, long self);

/// The table from two listings of `ps -axww` (macOS): "pid uid state comm" lines and "pid args"
/// lines, joined by pid. Arguments are split at spaces, as `ps` prints them.
[[nodiscard]] ProcessTable processTableFromPs(const std::string& stateListing,
                                              const std::string& argsListing);

/// This machine's table: /proc on Linux, read directly so that no child is needed; `/bin/ps`
/// through `runner` elsewhere, where a failed or empty listing makes the table unreadable.
[[nodiscard]] ProcessTableSource liveProcessTable(std::shared_ptr<const CommandExecuting> runner);

}  // namespace tarnwick
