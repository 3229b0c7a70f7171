#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "confirmation/OperationPlan.h"

namespace tarnwick {

/// One row of a plan as the confirmation lists it.
struct PlanRow {
    /// Whose target the row belongs to.
    std::string owner;
    std::string path;
    /// Bytes on disk; none for a row whose size is counted in the folder above it.
    std::optional<std::uint64_t> bytes;
    /// "removed", "kept", "partly" (what is inside goes, the folder stays), "fails" or "refused"
    /// (the run leaves it without trying); in trash
    /// mode "to Trash" and "partly to Trash" for what moves there.
    std::string fate;
    /// Why it is kept; for a "more" row, what it stands for.
    std::string reason;
    /// A row under its target (a kept entry), not the target itself.
    bool nested = false;
    /// Stands for `hidden` rows not listed.
    std::uint64_t hidden = 0;

    bool operator==(const PlanRow&) const = default;
};

/// The plan's rows: targets largest first (a target that does not exist left out), each followed
/// by what stays inside it: every kept credential, then the largest of the rest, at most
/// `keptPerTarget` of them, and one row saying how many more stay.
[[nodiscard]] std::vector<PlanRow> planRows(const OperationPlan& plan, size_t keptPerTarget = 8);

/// "Removes 4.7 GB in 1,234 items · keeps 12 KB · frees 1.2 GB".
[[nodiscard]] std::string planTotalText(const OperationPlan& plan);

/// "434 B", "12.5 KB", "1.2 MB", "4.70 GB".
[[nodiscard]] std::string planBytes(std::uint64_t count);

/// The row's size as planBytes gives it, or "" for no size.
[[nodiscard]] std::string planRowSize(const PlanRow& row);

}  // namespace tarnwick
