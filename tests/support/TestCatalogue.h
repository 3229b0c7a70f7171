#pragma once

#include <string>

#include "catalogue/ApplicationCatalogue.h"

namespace tarnwick::testing {

/// The built-in catalogue with every path moved inside `root`: "~/x" becomes root/home/x and an
/// absolute "/x" becomes root/x. Nothing outside `root` can be reached through it.
[[nodiscard]] ApplicationCatalogue catalogueRootedAt(const std::string& root);

/// The same mapping for one catalogue path.
[[nodiscard]] std::string rootedPath(const std::string& root, const std::string& path);

}  // namespace tarnwick::testing
