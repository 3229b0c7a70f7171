#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

/// When an application was last used, in seconds since the epoch: the newest time among its
/// existing locations (`AppInfo::existingPaths`) and the entries directly inside those that are
/// folders (bounded: no deeper walk). A file counts by when it was last read or changed, a folder
/// by when it last changed (listing a folder marks it read); a location that is a symbolic link
/// counts by what it points to, as running a linked command reads its target. None when there is
/// no location, when any location's time cannot be read, or when its filesystem does not record
/// reads (mounted "noatime") or cannot say whether it does: no date beats a wrong one.
[[nodiscard]] std::optional<int64_t> applicationLastUse(const std::vector<std::string>& paths);

}  // namespace tarnwick
