#pragma once

#include <string>
#include <vector>

namespace tarnwick {

/// What one deletion request removed, left in place, and failed to do; paths in the caller's form.
struct DeletionReport {
    /// In the order of deletion.
    std::vector<std::string> removed;
    /// Kept by the Safety Shield: credentials and uncertain data.
    std::vector<std::string> preserved;
    /// One message per failure or refusal.
    std::vector<std::string> failures;

    /// Appends each of `other`'s lists after this report's entries.
    void merge(const DeletionReport& other);
    /// No failures; preserved entries do not count against success.
    [[nodiscard]] bool succeeded() const { return failures.empty(); }
    [[nodiscard]] bool changedAnything() const { return !removed.empty(); }

    bool operator==(const DeletionReport&) const = default;
};

}  // namespace tarnwick
