#pragma once

#include <string>

#include "confirmation/PendingConfirmation.h"

namespace tarnwick {

enum class ConfirmationAnswer { confirmed, refused, noTerminal };

/// Shows the plan (`planText`, which opens with the title; the title alone when empty), the
/// confirmation message and a fresh code on the controlling terminal (/dev/tty), whatever standard
/// output is, and reads the code typed there, filtered as the code field filters it. Three wrong
/// tries refuse. Without a terminal nothing is shown or asked.
[[nodiscard]] ConfirmationAnswer confirmAtTerminal(const PendingConfirmation& pending,
                                                   const std::string& planText = {});

}  // namespace tarnwick
