#pragma once

#include <optional>

namespace tarnwick {

/// Sends `std::cout` straight to descriptor 1 through a buffer that remembers the first failed
/// write, so that a full disk is an error and not a silently short output. Call once, first thing.
void captureStandardOutputErrors();

/// Flushes standard output and returns the errno of its first failed write: none when every write
/// succeeded or when the reader went away (EPIPE: a closed pipe only stops the printing).
[[nodiscard]] std::optional<int> finishStandardOutput();

}  // namespace tarnwick
