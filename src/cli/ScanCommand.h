#pragma once

#include <iosfwd>

#include "cli/Commands.h"

namespace tarnwick {

class UninstallerViewModel;

/// Prints the inventory the controller published after its last scan.
void printInventory(const UninstallerViewModel& controller, std::ostream& out);

/// Prints one list of that inventory as a table; `all` lists every catalogue entry, not only the
/// detected ones.
void printList(const UninstallerViewModel& controller, ListCommand list, bool all, std::ostream& out);

}  // namespace tarnwick
