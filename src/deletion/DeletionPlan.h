#pragma once

#include <optional>
#include <string>

#include "deletion/DeletionReport.h"
#include "deletion/TargetIdentity.h"

namespace tarnwick {

/// What deleteItem would do to one path, decided by the same walk with nothing removed.
struct DeletionPlan {
    std::string path;
    TargetIdentity identity;
    /// What the run would report, with the plan's sizes: what goes and each kept path's.
    DeletionReport report;
    /// In trash mode: what goes is moved to the Trash.
    bool toTrash = false;
    /// In trash mode: why what goes cannot go to the Trash (it then stays); none when it can.
    std::optional<std::string> trashRefusal;

    /// "folder", "file", "link", "other", or "missing" when nothing is there.
    [[nodiscard]] std::string kind() const;

    bool operator==(const DeletionPlan&) const = default;
};

}  // namespace tarnwick
