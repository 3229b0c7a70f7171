#pragma once

#include <string>
#include <vector>

#include "catalogue/ApplicationDetectionRule.h"

namespace tarnwick {

/// The commands users run `rule`'s tool by: the names of its installed locations that lie in a
/// "bin" folder, then its process names, each once, in that order.
[[nodiscard]] std::vector<std::string> commandNamesOf(const ApplicationDetectionRule& rule);

}  // namespace tarnwick
