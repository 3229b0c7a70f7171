#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "deletion/InodeLedger.h"
#include "deletion/PathList.h"

namespace tarnwick {

/// What one deletion request removed, left in place, and failed to do; paths in the caller's form.
struct DeletionReport {
    /// The topmost paths removed whole, in the order of deletion; what lay inside them is not listed.
    /// Held with their folders shared, so a deep tree's list stays small.
    PathList removed;
    /// Kept by the Safety Shield or kept out of reach: credentials, uncertain data, other mounts.
    std::vector<std::string> preserved;
    /// One message per failure or refusal.
    std::vector<std::string> failures;
    /// Every file, folder and link unlinked, the contents of removed folders included.
    std::uint64_t removedItemCount = 0;
    /// Why each preserved path was kept ("credential: SSH private key", "uncertain data", ...).
    std::map<std::string, std::string> preservationReasons{};
    /// A plan only: what would go, each inode once across the plan's ledger.
    ByteSizes removedSize{};
    /// A plan only: the size of each preserved path (a kept folder with everything in it).
    std::map<std::string, ByteSizes> preservedSizes{};
    /// A plan only: credentials found inside folders kept whole, with why each is one.
    std::map<std::string, std::string> credentialsInside{};
    /// In trash mode: each entry moved to a trash, its original path and where it went.
    std::vector<std::pair<std::string, std::string>> trashed{};
    /// A run only: on-disk bytes of the inodes whose last name it removed (what the disk got back).
    std::uint64_t freedOnDisk = 0;

    /// Appends each of `other`'s lists after this report's entries, adds its count and sizes, and its
    /// reasons (a path that already has a reason keeps it).
    void merge(const DeletionReport& other);
    /// No failures; preserved entries do not count against success.
    [[nodiscard]] bool succeeded() const { return failures.empty(); }
    /// Something was removed, also when the target itself stayed.
    [[nodiscard]] bool changedAnything() const { return !removed.empty() || removedItemCount > 0; }

    bool operator==(const DeletionReport&) const = default;
};

}  // namespace tarnwick
