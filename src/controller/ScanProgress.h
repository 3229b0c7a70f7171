#pragma once

#include <atomic>
#include <cstdint>

namespace tarnwick {

/// How far the running scan is, for a front end's progress line: bumped by the scan's workers as
/// each location is sized, read from any thread. One scan runs at a time, so one record serves.
struct ScanProgress {
    /// Entries looked at and bytes counted so far.
    std::atomic<std::uint64_t> entries{0};
    std::atomic<std::int64_t> bytes{0};
    /// What the scan is working through: a static text ("applications", "HuggingFace", "Docker").
    std::atomic<const char*> stage{""};

    void restart() {
        entries = 0;
        bytes = 0;
        stage = "applications";
    }
};

/// The process's one record.
[[nodiscard]] ScanProgress& scanProgress();

}  // namespace tarnwick
