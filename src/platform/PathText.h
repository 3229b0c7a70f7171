#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

// Paths as text: nothing here touches the filesystem.

/// The folder part of `path`: "/" for a path directly under the root, "." for a bare name.
[[nodiscard]] std::string parentOf(std::string_view path);

/// What follows the last "/" (the whole text when there is none).
[[nodiscard]] std::string lastComponent(std::string_view path);

/// `path` is `folder` or lies below it, compared component by component.
[[nodiscard]] bool isSameOrInside(std::string_view path, std::string_view folder);

/// `path` lies below `folder` with at least one more component ("/a/b" is below "/a" and "/").
[[nodiscard]] bool isBelow(std::string_view path, std::string_view folder);

}  // namespace tarnwick
