#pragma once

namespace tarnwick {

/// Whether `fd` is a terminal that understands cursor and line-clearing escapes: a terminal
/// whose TERM is set and is not "dumb".
[[nodiscard]] bool terminalEscapesAllowed(int fd);

/// Whether text written to `fd` may be coloured: escapes are allowed there and NO_COLOR is unset.
[[nodiscard]] bool colourAllowed(int fd);

}  // namespace tarnwick
