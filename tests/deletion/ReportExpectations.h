#pragma once

#include <cstdint>
#include <string>

#include "deletion/DeletionReport.h"

namespace tarnwick::testing {

/// `report` without what its run measured freed, for checks of what it did.
[[nodiscard]] inline DeletionReport unmeasured(DeletionReport report) {
    report.freedOnDisk = 0;
    return report;
}

/// The report of a target removed whole: `items` files, folders and links unlinked in all.
[[nodiscard]] inline DeletionReport removedWhole(const std::string& path, std::uint64_t items) {
    return {{path}, {}, {}, items};
}

/// The report of a target kept whole for `reason`.
[[nodiscard]] inline DeletionReport keptWhole(const std::string& path, const std::string& reason) {
    return {{}, {path}, {}, 0, {{path, reason}}};
}

/// Only the three lists of `report`, for checks where the count and reasons are beside the point.
[[nodiscard]] inline DeletionReport listsOf(const DeletionReport& report) {
    return {report.removed, report.preserved, report.failures};
}

}  // namespace tarnwick::testing
