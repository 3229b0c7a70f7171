#pragma once

namespace tarnwick {

/// `--color`: auto colours where colourAllowed finds it fitting; always and never decide alone.
enum class ColourChoice { automatic, always, never };

/// The process's choice (automatic until set); set once, while the command line is read.
void setColourChoice(ColourChoice choice);

/// Whether `fd` is a terminal that understands cursor and line-clearing escapes: a terminal
/// whose TERM is set and is not "dumb".
[[nodiscard]] bool terminalEscapesAllowed(int fd);

/// Whether text written to `fd` may be coloured: as `--color` says; for auto, where escapes are
/// allowed and NO_COLOR is unset or empty.
[[nodiscard]] bool colourAllowed(int fd);

}  // namespace tarnwick
