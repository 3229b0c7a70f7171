#pragma once

#include <string>

namespace tarnwick {

/// The running program's bundle: the enclosing NAME.app folder when the executable sits in
/// NAME.app/Contents/MacOS/, otherwise the executable's own folder.
[[nodiscard]] std::string mainBundlePath();

/// The running program's own file, links resolved.
[[nodiscard]] std::string mainExecutablePath();

/// The same decision for a given executable path.
[[nodiscard]] std::string bundlePathForExecutable(const std::string& executable);

}  // namespace tarnwick
