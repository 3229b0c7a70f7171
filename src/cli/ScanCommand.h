#pragma once

#include <iosfwd>
#include <memory>

namespace tarnwick {

class UninstallerViewModel;

/// Prints the inventory the controller published after its last scan.
void printInventory(const UninstallerViewModel& controller, std::ostream& out);

}  // namespace tarnwick
