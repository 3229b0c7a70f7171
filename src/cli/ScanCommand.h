#pragma once

#include <iosfwd>

#include "cli/Commands.h"
#include "cli/InventoryReport.h"

namespace tarnwick {

class UninstallerViewModel;

/// The report style `options` ask for: their filters and order, the terminal's width when
/// standard output is one, this moment and the home. Precondition: the options' filters and sort
/// were checked by the parser.
[[nodiscard]] ReportStyle reportStyle(const CommandOptions& options);

/// The columns of the terminal on standard output: $COLUMNS when it is a positive number, else
/// the terminal's own width; none when standard output is no terminal.
[[nodiscard]] std::optional<size_t> outputColumns();

/// Prints the inventory the controller published after its last scan: the report, or with
/// --format csv its rows.
void printInventory(const UninstallerViewModel& controller, const CommandOptions& options, std::ostream& out);

/// Prints one list of that inventory as a table, CSV, or (with -q) one name per line; `all`
/// lists every catalogue entry, not only the detected ones.
void printList(const UninstallerViewModel& controller, ListCommand list, const CommandOptions& options,
               std::ostream& out);

}  // namespace tarnwick
