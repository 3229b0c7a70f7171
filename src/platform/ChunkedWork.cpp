#include "platform/ChunkedWork.h"

#include "platform/WalkChunks.h"
#include "platform/WorkPool.h"

namespace tarnwick {

void forEachChunk(size_t count, WorkPool& pool, size_t maxRunners,
                  const std::function<void(size_t begin, size_t end)>& work) {
    if (count <= kWalkChunkEntries) {
        if (count > 0) work(0, count);
        return;
    }
    ChunkCursor cursor(count);
    auto run = [&] {
        size_t begin = 0, end = 0;
        while (cursor.take(begin, end)) work(begin, end);
    };
    WorkGroup group(pool);
    for (size_t i = 1; i < ChunkCursor::runners(count, 0, maxRunners); ++i) group.submit(run);
    run();
    group.wait();
}

}  // namespace tarnwick
