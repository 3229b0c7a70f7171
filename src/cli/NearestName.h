#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

/// The number of single-character insertions, deletions, substitutions and swaps of two
/// neighbours that turn `a` into `b`, ignoring ASCII case.
[[nodiscard]] size_t editDistance(std::string_view a, std::string_view b);

/// The one candidate close enough to `typed` to be what was meant (a typo or a prefix), else none:
/// the nearest by edit distance when that is at most a third of the longer name (and at least 1),
/// and no other candidate is as near; failing that, the only candidate that `typed` begins.
[[nodiscard]] std::optional<std::string> nearestName(std::string_view typed,
                                                     const std::vector<std::string>& candidates);

/// Up to `most` candidates that `typed` may have meant, nearest first: those within the edit
/// distance `nearestName` allows, and those that `typed` begins (ignoring ASCII case); each once.
[[nodiscard]] std::vector<std::string> nearestNames(std::string_view typed,
                                                    const std::vector<std::string>& candidates,
                                                    size_t most = 5);

}  // namespace tarnwick
