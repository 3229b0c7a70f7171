#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <string>

#include "deletion/DeletionReport.h"

namespace tarnwick {

/// What the runs of one operation removed, summed over every target its engine was given, so that
/// what a run freed is what it counted while it removed, not a second look. Safe to share between
/// threads.
class RunTally {
public:
    /// Adds what deleting `path` did.
    void add(const std::string& path, const DeletionReport& report);

    /// On-disk bytes of the inodes whose last name the runs removed.
    [[nodiscard]] std::uint64_t freedOnDisk() const;
    /// Files, folders and links the runs unlinked.
    [[nodiscard]] std::uint64_t removedItems() const;
    /// Targets (as given) that were gone when the run came to them: removed by someone else
    /// meanwhile (an outside program the operation started, say).
    [[nodiscard]] std::set<std::string> foundGone() const;
    /// Every target (as given) the runs were asked to delete.
    [[nodiscard]] std::set<std::string> asked() const;

private:
    mutable std::mutex mutex_;
    std::uint64_t freedOnDisk_ = 0;
    std::uint64_t removedItems_ = 0;
    std::set<std::string> foundGone_;
    std::set<std::string> asked_;
};

}  // namespace tarnwick
