#pragma once

#include <iosfwd>
#include <string>

#include "confirmation/PendingConfirmation.h"

namespace tarnwick {

enum class ConfirmationAnswer { confirmed, refused, noTerminal };

/// Shows the confirmation title and message on `out`, then a fresh code, and reads the code typed
/// at the controlling terminal (/dev/tty), filtered as the code field filters it. Three wrong tries
/// refuse. Without a terminal nothing is asked.
[[nodiscard]] ConfirmationAnswer confirmAtTerminal(const PendingConfirmation& pending, std::ostream& out);

}  // namespace tarnwick
