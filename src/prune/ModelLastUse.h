#pragma once

#include <ctime>
#include <optional>

#include "models/LocalModel.h"
#include "models/ModelTimes.h"

namespace tarnwick {

/// When `model` was last used, as its store tells it; none when that is unknown. The one place a
/// prune learns a model's last use.
[[nodiscard]] std::optional<time_t> lastUseOf(const LocalModel& model);
/// The same, with the mounts that record reads given: a store's access times on any other mount say
/// only when the files were written.
[[nodiscard]] std::optional<time_t> lastUseOf(const LocalModel& model, const AccessTimeRecording& recording);

}  // namespace tarnwick
