#pragma once

#include <optional>
#include <string>

namespace tarnwick {

/// The folder under which every absolute system location (install folders, /Applications, the
/// fixed search path of child programs) is looked up; empty means the real root. The user's home
/// is not under it. Set once at start, before any thread runs, by a front end's `--root`.
[[nodiscard]] const std::string& systemRoot();

/// Makes `folder` the system root: it must name an existing directory; it is stored resolved
/// (absolute, no links, no trailing "/"). Returns the error text when it cannot be used.
[[nodiscard]] std::optional<std::string> setSystemRoot(const std::string& folder);

/// `absolutePath` under the system root; any other path unchanged.
[[nodiscard]] std::string underSystemRoot(const std::string& absolutePath);

}  // namespace tarnwick
