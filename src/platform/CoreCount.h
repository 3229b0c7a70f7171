#pragma once

namespace tarnwick {

/// The number of cores this process may run on (its CPU affinity where the system has one), at least 1.
[[nodiscard]] unsigned usableCoreCount();

/// How the parallel walks (sizing, removal) share out a folder: listings longer than this go to the
/// pool in chunks of this many entries.
inline constexpr unsigned long kWalkChunkEntries = 1024;
/// How many entries a walk sees on the calling thread before it starts its pool.
inline constexpr unsigned long kWalkParallelThreshold = 4096;

/// Threads for a walk's pool: the usable cores, at most 16.
[[nodiscard]] inline unsigned walkPoolSize() {
    unsigned cores = usableCoreCount();
    return cores > 16 ? 16 : cores;
}

}  // namespace tarnwick
