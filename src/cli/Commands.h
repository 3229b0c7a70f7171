#pragma once

#include <string>
#include <vector>

namespace tarnwick {

/// Exit statuses of the tarnwick command.
enum ExitStatus : int {
    kExitComplete = 0,
    kExitErrors = 1,
    kExitUsage = 2,
    kExitDataRemains = 3,
};

struct CommandOptions {
    bool json = false;
    bool yes = false;
    bool shieldOn = true;
};

/// `tarnwick scan`: console lines, then the inventory (or one JSON document).
int runScan(const CommandOptions& options);
/// `tarnwick uninstall NAME...`
int runUninstall(const std::vector<std::string>& names, const CommandOptions& options);
/// `tarnwick model delete NAME-OR-PATH`
int runModelDelete(const std::string& wanted, const CommandOptions& options);
/// `tarnwick container stop|rm NAME-OR-ID`
int runContainer(const std::string& verb, const std::string& wanted, const CommandOptions& options);
/// `tarnwick image rm ID-OR-TAG`
int runImageRemove(const std::string& wanted, const CommandOptions& options);
/// `tarnwick self-uninstall`
int runSelfUninstall(const CommandOptions& options);

}  // namespace tarnwick
