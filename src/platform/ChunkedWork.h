#pragma once

#include <cstddef>
#include <functional>

namespace tarnwick {

class WorkPool;

/// Calls `work(begin, end)` for consecutive chunks of [0, count) of kWalkChunkEntries each: on the
/// calling thread alone for one chunk, else shared with `pool` by up to `maxRunners` tasks, each
/// taking the next chunk. Returns when every chunk is done; rethrows what a call threw.
void forEachChunk(size_t count, WorkPool& pool, size_t maxRunners,
                  const std::function<void(size_t begin, size_t end)>& work);

}  // namespace tarnwick
