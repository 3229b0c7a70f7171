#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>

namespace tarnwick {

/// Starts `work` on a detached thread; throws std::system_error when no thread can be created.
using DetachedThreadStarter = std::function<void(std::function<void()> work)>;

/// The real starter: std::thread, detached.
void startDetachedThread(std::function<void()> work);

/// Waits for the child `pid` to end and reaps it, retrying on EINTR. Answers its wait status, or
/// none when it is not (or no longer) a child of this process.
[[nodiscard]] std::optional<int> waitForChild(pid_t pid);

/// Reaps a child the caller stopped waiting for, without blocking the caller and without throwing:
/// on a detached thread from `start`, or, when no thread can be created, at once if it has ended,
/// else by a later reapWaitingChildren.
void reapInBackground(pid_t pid, const DetachedThreadStarter& start = startDetachedThread) noexcept;

/// Reaps every child left by reapInBackground without a thread that has ended since; never
/// blocks. Answers how many are still running.
size_t reapWaitingChildren() noexcept;

}  // namespace tarnwick
