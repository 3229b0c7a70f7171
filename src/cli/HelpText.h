#pragma once

#include <optional>
#include <string>

namespace tarnwick {

/// The widest help text: longer lines are hard to read even on a wide terminal.
inline constexpr int kHelpMaxColumns = 100;

/// The columns help text may use: $COLUMNS when it is a positive number, else the width of the
/// terminal on standard output, else 80; at most `kHelpMaxColumns` and at least 40.
[[nodiscard]] int helpColumns();

/// The same from a $COLUMNS value and a terminal's width.
[[nodiscard]] int helpColumns(const std::optional<std::string>& columnsVariable,
                              std::optional<int> terminalColumns);

/// `help` with every line longer than `columns` broken at spaces. A line that lists an option or
/// a command ("  --root DIR   Inspect ...") continues under its description; any other line
/// continues under its own first word. A word longer than the line stays whole.
[[nodiscard]] std::string wrapHelp(const std::string& help, int columns);

}  // namespace tarnwick
