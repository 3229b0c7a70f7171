#include "confirmation/PlanRows.h"

#include <algorithm>

#include "platform/ByteCount.h"

namespace tarnwick {

namespace {

std::uint64_t keptBytes(const PlanTarget& target) {
    std::uint64_t total = 0;
    for (const auto& entry : target.kept) {
        if (!entry.insideKept) total += entry.size.onDisk;
    }
    return total;
}

}  // namespace

std::string planBytes(std::uint64_t count) {
    if (count < 1000) return std::to_string(count) + " B";
    if (count < 1000 * 1000) {
        std::string tenths = std::to_string((count + 50) / 100);
        return tenths.substr(0, tenths.size() - 1) + "." + tenths.back() + " KB";
    }
    return formatByteCount(static_cast<int64_t>(count));
}

std::string planRowSize(const PlanRow& row) { return row.bytes ? planBytes(*row.bytes) : std::string(); }

std::vector<PlanRow> planRows(const OperationPlan& plan, size_t keptPerTarget) {
    std::vector<const PlanTarget*> targets;
    for (const auto& target : plan.targets) {
        if (target.kind != "missing" || !target.failures.empty()) targets.push_back(&target);
    }
    std::stable_sort(targets.begin(), targets.end(), [](const PlanTarget* a, const PlanTarget* b) {
        return a->removed.onDisk + keptBytes(*a) > b->removed.onDisk + keptBytes(*b);
    });
    std::vector<PlanRow> rows;
    for (const PlanTarget* target : targets) {
        // A target kept whole is one kept row; otherwise what goes, then what stays inside.
        std::vector<PlanEntry> kept = target->kept;
        auto whole = std::find_if(kept.begin(), kept.end(),
                                  [&](const PlanEntry& entry) { return entry.path == target->path; });
        if (target->refusal) {
            rows.push_back(
                {target->owner, target->path, target->removed.onDisk, "refused", *target->refusal});
        } else if (whole != kept.end()) {
            rows.push_back({target->owner, target->path, whole->size.onDisk, "kept", whole->reason});
            kept.erase(whole);
        } else if (!target->failures.empty()) {
            rows.push_back(
                {target->owner, target->path, target->removed.onDisk, "fails", target->failures.front()});
        } else if (target->removedWhole || kept.empty()) {
            rows.push_back({target->owner, target->path, target->removed.onDisk,
                            target->toTrash ? "to Trash" : "removed", ""});
        } else if (target->removed.items > 0) {
            rows.push_back({target->owner, target->path, target->removed.onDisk,
                            target->toTrash ? "partly to Trash" : "partly",
                            "the folder stays: it holds kept items"});
        } else {
            rows.push_back({target->owner, target->path, keptBytes(*target), "kept", "it holds kept items"});
        }
        // Every kept credential is listed; of the rest, the largest.
        std::stable_sort(kept.begin(), kept.end(), [](const PlanEntry& a, const PlanEntry& b) {
            if (a.credential != b.credential) return a.credential;
            return a.size.onDisk > b.size.onDisk;
        });
        size_t credentials = static_cast<size_t>(
            std::count_if(kept.begin(), kept.end(), [](const PlanEntry& entry) { return entry.credential; }));
        size_t shown = std::min(kept.size(), credentials + keptPerTarget);
        for (size_t i = 0; i < shown; ++i) {
            const PlanEntry& entry = kept[i];
            std::optional<std::uint64_t> size;
            if (!entry.insideKept) size = entry.size.onDisk;
            rows.push_back({target->owner, entry.path, size, "kept", entry.reason, true});
        }
        if (kept.size() > shown) {
            std::uint64_t more = kept.size() - shown;
            std::uint64_t moreBytes = 0;
            for (size_t i = shown; i < kept.size(); ++i) {
                if (!kept[i].insideKept) moreBytes += kept[i].size.onDisk;
            }
            rows.push_back({target->owner, "and " + std::to_string(more) + " more", moreBytes, "kept",
                            "smaller entries kept inside " + target->path, true, more});
        }
    }
    return rows;
}

std::string planTotalText(const OperationPlan& plan) {
    std::string text = (plan.moveToTrash ? "Moves " : "Removes ") + planBytes(plan.removed.onDisk) + " in " +
                       std::to_string(plan.removed.items) + (plan.removed.items == 1 ? " item" : " items");
    if (plan.moveToTrash) text += " to the Trash";
    if (plan.kept.onDisk > 0 || plan.kept.items > 0) text += " \u00b7 keeps " + planBytes(plan.kept.onDisk);
    if (plan.moveToTrash) return text + " \u00b7 the disk gets the space back when the Trash is emptied";
    text += " \u00b7 frees " + planBytes(plan.freedOnDisk);
    return text;
}

}  // namespace tarnwick
