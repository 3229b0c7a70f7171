#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

/// The absolute form of `path` (relative to the current directory when relative) with "." and
/// repeated or trailing separators removed and each ".." taken back lexically ("/.." is "/").
[[nodiscard]] std::string standardizedPath(std::string_view path);

/// "/tmp", "/var" and "/etc" (and what lies below them) written as their "/private" real paths.
[[nodiscard]] std::string aliasNormalized(std::string_view path);

/// The standardised form after alias normalisation: the form paths are compared in.
[[nodiscard]] inline std::string canonicalPath(std::string_view path) {
    return aliasNormalized(standardizedPath(path));
}

/// The components of an absolute standardised path after the root: "/a/b" gives "a", "b".
[[nodiscard]] std::vector<std::string> pathComponents(std::string_view standardized);

/// The alias table: each system alias and the real path it stands for.
struct SystemAlias {
    std::string_view alias;
    std::string_view real;
};
inline constexpr SystemAlias kSystemAliases[] = {
    {"/tmp", "/private/tmp"},
    {"/var", "/private/var"},
    {"/etc", "/private/etc"},
};

}  // namespace tarnwick
