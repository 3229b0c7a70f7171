#pragma once

#include <iosfwd>
#include <memory>

namespace tarnwick {

class UninstallerViewModel;

/// Prints the inventory the controller published after its last scan.
void printInventory(const UninstallerViewModel& controller, std::ostream& out);

/// Builds the controller with every default, prints each console line as it is appended, waits for
/// the scan to end and prints the inventory. Returns the exit status.
int runScanCommand(std::ostream& out, std::ostream& console);

}  // namespace tarnwick
