#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace tarnwick {

/// The contents of a regular file of at most `limit` bytes; none for anything else (a FIFO or a
/// device is never read, nor blocks), for a larger file, or when it cannot be read.
[[nodiscard]] std::optional<std::string> readSmallRegularFile(const std::string& path, size_t limit);

}  // namespace tarnwick
