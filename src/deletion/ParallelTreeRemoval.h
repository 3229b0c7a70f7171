#pragma once

#include <functional>
#include <string>

#include "deletion/DeletionReport.h"
#include "deletion/TargetIdentity.h"
#include "platform/WorkPool.h"

namespace tarnwick {

/// Test seams of a removal; each may be empty.
struct RemovalHooks {
    /// Gets each directory's path in caller form right after it was opened and listed.
    std::function<void(const std::string&)> afterOpeningDirectory;
    /// Starts the helper threads of a pool of the removal's own; empty: the process's pool.
    ThreadStarter startThread;
};

/// Removes the directory `name` inside the open directory `parent` and everything below it, on the
/// process's pool once the tree proves large: one task per directory, opened only when a thread
/// takes it (its listing worked through in chunks, at most two threads in one directory; past 128
/// directories open, a task removes its directory on a few descriptors of its own), every step
/// through descriptors with no link followed and no other mount entered, the last task of a
/// directory removing it from its parent. When no helper thread can be started the calling thread
/// does all the work. The walk goes on past errors. The report lists `caller` as removed when the
/// tree is gone; else what stayed (mount points, kept) and one failure per item that could not be
/// removed; an entry that vanishes meanwhile is no failure.
/// With `expected`, a directory opened that is not it is left alone, "changed since the plan".
[[nodiscard]] DeletionReport removeTreeInParallel(int parent, const std::string& name,
                                                  const std::string& caller, const RemovalHooks& hooks,
                                                  const TargetIdentity* expected = nullptr);

}  // namespace tarnwick
