#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

/// The paths `pattern` matches, in glob's sorted order, with brace and leading-tilde expansion;
/// none when glob fails or nothing matches.
[[nodiscard]] std::vector<std::string> expandWildcardPath(const std::string& pattern);

/// `literal` with every character glob gives a meaning to escaped, so it matches only itself.
[[nodiscard]] std::string globEscaped(std::string_view literal);

/// Whether `path` holds a wildcard or brace that glob would expand.
[[nodiscard]] bool hasWildcard(std::string_view path);

}  // namespace tarnwick
