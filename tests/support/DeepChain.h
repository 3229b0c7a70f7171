#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tarnwick::testing {

/// Builds `depth` folders named `name`, each inside the last, below `root`, through descriptors
/// because the full path may be far longer than PATH_MAX. Every folder gets the files in
/// `eachLevel`, the deepest one also those in `bottom`. False when a step fails.
[[nodiscard]] bool makeChain(const std::string& root, int depth, const std::string& name,
                             const std::vector<std::string>& bottom,
                             const std::vector<std::string>& eachLevel = {});

/// The same with the files of each folder given by `filesAt(level)`, 1 for the topmost folder.
[[nodiscard]] bool makeChainWith(const std::string& root, int depth, const std::string& name,
                                 const std::vector<std::string>& bottom,
                                 const std::function<std::vector<std::string>(int level)>& filesAt);

/// `root` followed by `depth` times "/" + `name`: the path of the deepest folder of such a chain.
[[nodiscard]] std::string chainPath(const std::string& root, int depth, const std::string& name);

}  // namespace tarnwick::testing
