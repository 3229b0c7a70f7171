#pragma once

#include <string>
#include <vector>

#include "catalogue/ApplicationDetectionRule.h"

namespace tarnwick {

/// The commands users run `rule`'s tool by: the names of its installed locations that lie in a
/// "bin" folder, then those of its process names that are one plain lowercase word, each once.
[[nodiscard]] std::vector<std::string> commandNamesOf(const ApplicationDetectionRule& rule);

}  // namespace tarnwick
