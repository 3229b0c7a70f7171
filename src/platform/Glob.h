#pragma once

#include <string>
#include <vector>

namespace tarnwick {

/// The paths `pattern` matches, in glob's sorted order, with brace and leading-tilde expansion;
/// the pattern itself when glob fails or nothing matches.
[[nodiscard]] std::vector<std::string> expandWildcardPath(const std::string& pattern);

}  // namespace tarnwick
