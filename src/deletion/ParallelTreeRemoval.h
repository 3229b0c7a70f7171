#pragma once

#include <functional>
#include <string>

namespace tarnwick {

/// What removeTreeInParallel answers when the directory was gone before it could be opened.
inline constexpr int kTreeVanished = -1;

/// Removes the directory `name` inside the open directory `parent` and everything below it, on a
/// small pool of threads once the tree proves large: one task per directory (large ones split
/// into chunks), every step through descriptors with no link followed, the last task of a
/// directory removing it from its parent. Returns 0, or the first error met; the walk goes on past
/// errors. `afterOpeningDirectory` (tests only) gets each directory's path in `caller` form.
[[nodiscard]] int removeTreeInParallel(int parent, const std::string& name, const std::string& caller,
                                       const std::function<void(const std::string&)>& afterOpeningDirectory);

}  // namespace tarnwick
