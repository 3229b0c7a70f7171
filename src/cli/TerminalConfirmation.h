#pragma once

#include "confirmation/PendingConfirmation.h"

namespace tarnwick {

enum class ConfirmationAnswer { confirmed, refused, noTerminal };

/// Shows the confirmation title, message and a fresh code on the controlling terminal (/dev/tty),
/// whatever standard output is, and reads the code typed there, filtered as the code field filters
/// it. Three wrong tries refuse. Without a terminal nothing is asked.
[[nodiscard]] ConfirmationAnswer confirmAtTerminal(const PendingConfirmation& pending);

}  // namespace tarnwick
