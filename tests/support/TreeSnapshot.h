#pragma once

#include <set>
#include <string>

namespace tarnwick::testing {

/// Every path below `root` (relative, links not followed), with "/" after directories and "@"
/// after links. Empty when `root` does not exist.
[[nodiscard]] std::set<std::string> treeSnapshot(const std::string& root);

/// Whether anything (a dangling link included) exists at `path`.
[[nodiscard]] bool exists(const std::string& path);

}  // namespace tarnwick::testing
