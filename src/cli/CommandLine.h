#pragma once

#include <variant>

#include "cli/CommandRequest.h"

namespace tarnwick {

/// The request `argv` makes; or, when the parse already answered (--help, --version, help
/// [COMMAND]: printed on standard output) or failed (the usage error printed on standard error),
/// the exit status.
[[nodiscard]] std::variant<CommandRequest, int> parseCommandLine(int argc, const char* const* argv);

}  // namespace tarnwick
