#include "cli/PlanOutput.h"

#include <nlohmann/json.hpp>

#include "cli/InventoryJson.h"
#include "cli/TextTable.h"
#include "confirmation/PlanRows.h"
#include "platform/DisplayText.h"

namespace tarnwick {

namespace {

using json = nlohmann::ordered_json;

json sizes(const ByteSizes& size) {
    return {{"apparentBytes", size.apparent}, {"onDiskBytes", size.onDisk}, {"items", size.items}};
}

json entry(const PlanEntry& kept) {
    json out = {{"path", kept.path}, {"reason", kept.reason}, {"credential", kept.credential}};
    if (kept.insideKept) {
        out["insideKeptFolder"] = true;
    } else {
        out.update(sizes(kept.size));
    }
    return out;
}

json keptList(const std::vector<PlanEntry>& kept) {
    json out = json::array();
    for (const auto& one : kept) out.push_back(entry(one));
    return out;
}

}  // namespace

std::string planTable(const PendingConfirmation& planned) {
    std::string out = displayEscaped(modalTitle(planned)) + "\n";
    if (!planned.plan) return out;
    const OperationPlan& plan = *planned.plan;
    std::vector<std::vector<std::string>> rows;
    for (const auto& row : planRows(plan)) {
        std::string path = (row.nested ? "  " : "") + displayEscaped(row.path);
        std::string owner = row.nested ? std::string() : displayEscaped(row.owner);
        rows.push_back({planRowSize(row), row.fate, owner, path, displayEscaped(row.reason)});
    }
    if (rows.empty()) {
        out += "Nothing on disk to remove.\n";
    } else {
        out += textTable({"SIZE", "ACTION", "OWNER", "PATH", "REASON"}, rows);
    }
    out += "Total: " + planTotalText(plan) + "\n";
    for (const auto& refusal : plan.refusals) out += "Refused: " + displayEscaped(refusal) + "\n";
    for (const auto& note : plan.notes) out += "Note: " + displayEscaped(note.text) + "\n";
    return out;
}

std::string planJson(const PendingConfirmation& planned, const ResultAlert* result) {
    json out;
    out["schemaVersion"] = kJsonSchemaVersion;
    out["tarnwickVersion"] = TARNWICK_VERSION;
    out["action"] = modalTitle(planned);
    json plan;
    if (planned.plan) {
        const OperationPlan& p = *planned.plan;
        json targets = json::array();
        for (const auto& target : p.targets) {
            json one = {{"owner", target.owner}, {"path", target.path}, {"kind", target.kind}};
            one["removed"] = sizes(target.removed);
            one["kept"] = keptList(target.kept);
            one["failures"] = target.failures;
            if (p.moveToTrash) one["toTrash"] = target.toTrash;
            if (target.refusal) one["refused"] = *target.refusal;
            targets.push_back(std::move(one));
        }
        plan["preserveCredentials"] = p.preserveCredentials;
        if (p.moveToTrash) plan["moveToTrash"] = true;
        plan["targets"] = std::move(targets);
        plan["refusals"] = p.refusals;
        plan["notes"] = p.noteTexts();
        plan["removed"] = sizes(p.removed);
        plan["kept"] = sizes(p.kept);
        plan["freesOnDiskBytes"] = p.freedOnDisk;
    }
    out["plan"] = std::move(plan);
    if (result != nullptr) {
        json run = {{"status", statusLabel(result->outcome)},
                    {"title", result->title},
                    {"message", result->message()}};
        if (result->measured) {
            run["bytesFreed"] = result->measured->bytesFreed;
            run["bytesMoved"] = result->measured->bytesMoved;
            run["itemsRemoved"] = result->measured->itemsRemoved;
            run["kept"] = keptList(result->measured->kept);
        }
        out["result"] = std::move(run);
    }
    // Paths are bytes and JSON is UTF-8: a byte that is not UTF-8 is written as U+FFFD.
    return out.dump(2, ' ', false, json::error_handler_t::replace);
}

}  // namespace tarnwick
