#pragma once

#include <string>
#include <vector>

#include "confirmation/PendingConfirmation.h"

namespace tarnwick {

class UninstallerViewModel;

/// The names and paths on show (applications, models, containers, images) that hold a line feed:
/// the values a console line or a result may quote, for `displayEscapedLines`.
[[nodiscard]] std::vector<std::string> quotedValues(const UninstallerViewModel& controller);

/// The same for the items one confirmation acts on.
[[nodiscard]] std::vector<std::string> quotedValues(const PendingConfirmation& pending);

}  // namespace tarnwick
