#pragma once

#include <ctime>
#include <optional>

#include "models/LocalModel.h"

namespace tarnwick {

/// When `model` was last used, as its store tells it; none when that is unknown. The one place a
/// prune learns a model's last use.
[[nodiscard]] std::optional<time_t> lastUseOf(const LocalModel& model);

}  // namespace tarnwick
