#pragma once

#include <cstdint>
#include <string>

namespace tarnwick {

/// The sum of the apparent sizes (st_size) of every entry below `path`, files and folders alike,
/// `path` itself excluded. Symbolic links add nothing and are never followed. 0 when `path` cannot
/// be opened as a folder. Large trees are walked on a small pool of threads; the result is exact.
[[nodiscard]] int64_t getFolderSize(const std::string& path);

/// The same on the calling thread alone.
[[nodiscard]] int64_t getFolderSizeSequentially(const std::string& path);

}  // namespace tarnwick
