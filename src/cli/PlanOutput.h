#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "confirmation/PendingConfirmation.h"
#include "controller/ResultAlert.h"

namespace tarnwick {

/// The plan as the terminal shows it: a title line, an aligned table (largest first, what stays
/// under each target, long lists cut to their largest entries and "and N more"), a total line and
/// the plan's notes. Names are escaped for the terminal.
[[nodiscard]] std::string planTable(const PendingConfirmation& planned);

/// The plan as one JSON document: the action, every target with its sizes in bytes and what it
/// keeps, the notes and the totals. `result`, when given, adds the run's measured result.
[[nodiscard]] std::string planJson(const PendingConfirmation& planned, const ResultAlert* result = nullptr);

/// The result of an operation that has no plan (a restore, a container stopped) as one JSON
/// document, `action` naming what it was.
[[nodiscard]] std::string resultJson(std::string_view action, const ResultAlert& result);

/// What a --dry-run of an operation without a plan would act on, as one JSON document: `targets`
/// (paths, containers), and `problems`, why it would not go ahead.
[[nodiscard]] std::string previewJson(std::string_view action, const std::vector<std::string>& targets,
                                      const std::vector<std::string>& problems);

}  // namespace tarnwick
