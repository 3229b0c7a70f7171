#pragma once

#include <unistd.h>

#include <vector>

#include "process/ProcessTable.h"
#include "uninstall/ApplicationUninstallService.h"

namespace tarnwick::testing {

/// A process of this test's user running `arguments` (argv[0] first), as the table lists it.
inline ProcessEntry processRunning(long pid, std::vector<std::string> arguments,
                                   std::string executable = {}) {
    ProcessEntry entry;
    entry.pid = pid;
    entry.uid = static_cast<long>(getuid());
    entry.name = arguments.empty() ? "" : arguments[0].substr(arguments[0].rfind('/') + 1).substr(0, 15);
    entry.arguments = std::move(arguments);
    entry.executable = std::move(executable);
    return entry;
}

/// The running check over a table that lists only `processes`, whatever runs on this machine.
inline ApplicationUninstallService::ProcessAliveChecker fixedProcesses(
    std::vector<ProcessEntry> processes = {}) {
    return ApplicationUninstallService::processAliveChecker([processes = std::move(processes)] {
        return ProcessTable{processes, std::nullopt};
    });
}

}  // namespace tarnwick::testing
