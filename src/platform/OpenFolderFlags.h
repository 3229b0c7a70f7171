#pragma once

#include <fcntl.h>

namespace tarnwick {

/// Flags for opening a folder to list it or work inside it by descriptor: never through a link
/// at the last step, never inherited by a child process.
inline constexpr int kOpenFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

}  // namespace tarnwick
