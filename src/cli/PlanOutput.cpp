#include "cli/PlanOutput.h"

#include "cli/JsonDocument.h"
#include "cli/TextTable.h"
#include "confirmation/PlanRows.h"
#include "controller/PublishedCodes.h"
#include "platform/DisplayText.h"

namespace tarnwick {

namespace {

using json = JsonDocument;

json sizes(const ByteSizes& size) {
    return {{"apparentBytes", size.apparent}, {"onDiskBytes", size.onDisk}, {"items", size.items}};
}

json entry(const PlanEntry& kept) {
    json out = {{"path", kept.path},
                {"reason", kept.reason},
                {"credential", kept.credential},
                {"insideKeptFolder", kept.insideKept}};
    // Inside a kept folder its bytes are already the folder's.
    if (kept.insideKept) {
        out.update({{"apparentBytes", nullptr}, {"onDiskBytes", nullptr}, {"items", nullptr}});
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

json notes(const std::vector<PlanNote>& notes) {
    json out = json::array();
    for (const auto& note : notes) out.push_back({{"kind", code(note.kind)}, {"text", note.text}});
    return out;
}

json planObject(const OperationPlan& p) {
    json targets = json::array();
    for (const auto& target : p.targets) {
        json one = {{"owner", target.owner}, {"path", target.path}, {"kind", target.kind}};
        one["removed"] = sizes(target.removed);
        one["kept"] = keptList(target.kept);
        one["failures"] = target.failures;
        one["toTrash"] = target.toTrash;
        one["refused"] = target.refusal ? json(*target.refusal) : json(nullptr);
        targets.push_back(std::move(one));
    }
    json plan;
    plan["preserveCredentials"] = p.preserveCredentials;
    plan["moveToTrash"] = p.moveToTrash;
    plan["targets"] = std::move(targets);
    plan["refusals"] = p.refusals;
    plan["notes"] = notes(p.notes);
    plan["removed"] = sizes(p.removed);
    plan["kept"] = sizes(p.kept);
    plan["freesOnDiskBytes"] = p.freedOnDisk;
    return plan;
}

// What the run did; the measured figures are null where the run was not measured (Docker objects,
// a restore).
json resultObject(const ResultAlert& result) {
    json run = {{"status", code(result.outcome)}, {"statusLabel", statusLabel(result.outcome)},
                {"title", result.title},          {"message", result.message()},
                {"errors", result.errors},        {"retainedPaths", result.retainedPaths}};
    const auto& measured = result.measured;
    run["bytesFreed"] = measured ? json(measured->bytesFreed) : json(nullptr);
    run["bytesMoved"] = measured ? json(measured->bytesMoved) : json(nullptr);
    run["itemsRemoved"] = measured ? json(measured->itemsRemoved) : json(nullptr);
    run["itemsLeft"] = measured ? json(measured->itemsLeft) : json(nullptr);
    run["kept"] = measured ? keptList(measured->kept) : json::array();
    run["trashOperation"] = result.trashOperation > 0 ? json(result.trashOperation) : json(nullptr);
    return run;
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
    json out = jsonDocument("plan");
    out["action"] = actionCode(planned);
    out["actionLabel"] = modalTitle(planned);
    out["plan"] = planned.plan ? planObject(*planned.plan) : json(nullptr);
    if (result != nullptr) out["result"] = resultObject(*result);
    return dumpedJson(out);
}

std::string resultJson(std::string_view action, const ResultAlert& result) {
    json out = jsonDocument("result");
    out["action"] = action;
    out["result"] = resultObject(result);
    return dumpedJson(out);
}

std::string previewJson(std::string_view action, const std::vector<std::string>& targets,
                        const std::vector<std::string>& problems) {
    json out = jsonDocument("preview");
    out["action"] = action;
    out["targets"] = targets;
    out["problems"] = problems;
    return dumpedJson(out);
}

}  // namespace tarnwick
