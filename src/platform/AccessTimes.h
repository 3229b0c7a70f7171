#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/MountIdentity.h"

namespace tarnwick {

/// Whether the filesystem `path` lies on records when files are read: false when its mount has
/// "noatime"; true for "relatime" (which records a read at most once a day) and "strictatime".
/// None when the mount table cannot be read or does not list the mount (macOS reads the flag from
/// statfs instead).
[[nodiscard]] std::optional<bool> recordsAccessTimes(const std::string& path);

/// The same, from the text of a /proc/self/mountinfo for the mount `mount`: the line whose mount
/// id matches, or when the kernel gives no ids, the only line of its device.
[[nodiscard]] std::optional<bool> recordsAccessTimesIn(std::string_view mountinfo,
                                                       const MountIdentity& mount);

}  // namespace tarnwick
