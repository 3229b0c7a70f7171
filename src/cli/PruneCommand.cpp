#include "cli/PruneCommand.h"

#include <ctime>
#include <iostream>
#include <nlohmann/json.hpp>

#include "cli/Commands.h"
#include "cli/InventoryJson.h"
#include "cli/JsonDocument.h"
#include "cli/PlanOutput.h"
#include "cli/TextTable.h"
#include "platform/ByteCount.h"
#include "platform/DisplayText.h"
#include "platform/QuantityText.h"
#include "platform/TimeAgo.h"
#include "prune/PrunePins.h"

namespace tarnwick {

namespace {

using json = JsonDocument;

// The day of `when` in UTC ("2026-01-04"), as the JSON's time begins; "-" when unknown.
std::string dayText(const std::optional<time_t>& when) {
    const std::string time = utcTimeText(when);
    return time.empty() ? "-" : time.substr(0, 10);
}

// What stays for a reason of its own, not merely because the policy did not reach it.
bool keptForReason(PruneVerdict verdict) {
    return verdict != PruneVerdict::remove && verdict != PruneVerdict::notSelected;
}

std::vector<std::string> row(const PruneDecision& decision) {
    return {displayEscaped(decision.name), decision.store,
            decision.sizeBytes > 0 ? formatByteCount(decision.sizeBytes) : "-", dayText(decision.lastUse),
            displayEscaped(decision.reason)};
}

}  // namespace

std::variant<PrunePolicy, PruneRefusal> prunePolicyFrom(const PruneArguments& arguments) {
    PrunePolicy policy;
    if (!arguments.unusedFor.empty()) policy.unusedForSeconds = parseDurationSeconds(arguments.unusedFor);
    if (!arguments.keepUnder.empty()) policy.keepUnderBytes = parseByteSize(arguments.keepUnder);
    if (!policy.hasPolicy())
        return PruneRefusal{
            kExitUsage,
            "prune needs a policy: --unused-for DURATION, --keep-under SIZE or both; nothing is "
            "removed by default"};
    policy.stores = arguments.stores;
    for (const auto& include : arguments.includes)
        policy.includeImages = policy.includeImages || include == "images";
    auto pins = readPins(pinsFilePath());
    if (auto* error = std::get_if<std::string>(&pins))
        return PruneRefusal{kExitErrors, *error + "; nothing was removed (fix or remove it, then run again)"};
    policy.pins = std::get<PinsFile>(pins).patterns;
    policy.pins.insert(policy.pins.end(), arguments.keeps.begin(), arguments.keeps.end());
    return policy;
}

std::string pruneTable(const PendingConfirmation::Prune& prune) {
    const PruneSelection& selection = prune.selection;
    std::vector<std::vector<std::string>> chosen, kept;
    for (const auto& decision : selection.decisions) {
        if (decision.verdict == PruneVerdict::remove) chosen.push_back(row(decision));
        if (keptForReason(decision.verdict)) kept.push_back(row(decision));
    }
    std::string out;
    const std::vector<std::string> headings{"WHAT", "STORE", "SIZE", "LAST USE", "WHY"};
    if (chosen.empty()) {
        out += "The policy chooses nothing.\n";
    } else {
        out += "The policy chooses:\n" + textTable(headings, chosen);
    }
    if (!kept.empty()) out += "\nKept:\n" + textTable(headings, kept);
    out += "\nThe stores hold " + formatByteCount(selection.heldBytes) + "; after the prune " +
           formatByteCount(selection.remainingBytes) + ".\n";
    for (const auto& note : selection.notes) out += displayEscaped(note) + "\n";
    return out + "\n";
}

std::string pruneJson(const PendingConfirmation& pending, const ResultAlert* result) {
    const auto& prune = std::get<PendingConfirmation::Prune>(pending.action);
    const PrunePolicy& policy = prune.policy;
    JsonDocument out = jsonDocument("prune");
    JsonDocument shown{
        {"unusedForSeconds", policy.unusedForSeconds ? json(*policy.unusedForSeconds) : json()},
        {"keepUnderBytes", jsonBytes(policy.keepUnderBytes)},
        {"stores", policy.stores},
        {"includeImages", policy.includeImages},
        {"pins", policy.pins},
        {"moveToTrash", prune.moveToTrash}};
    out["policy"] = shown;
    out["heldBytes"] = prune.selection.heldBytes;
    out["remainingBytes"] = prune.selection.remainingBytes;
    JsonDocument decisions = json::array();
    for (const auto& decision : prune.selection.decisions) {
        decisions.push_back({{"kind", pruneItemKindCode(decision.kind)},
                             {"name", decision.name},
                             {"store", decision.store},
                             {"sizeBytes", decision.sizeBytes},
                             {"lastUse", decision.lastUse ? json(utcTimeText(*decision.lastUse)) : json()},
                             {"decision", pruneVerdictCode(decision.verdict)},
                             {"reason", decision.reason}});
    }
    out["decisions"] = decisions;
    out["notes"] = prune.selection.notes;
    // The plan and the result as every destructive command writes them, beside the policy.
    JsonDocument planned = JsonDocument::parse(planJson(pending, result));
    for (const char* header : {"schemaVersion", "tarnwickVersion", "document"}) planned.erase(header);
    out.update(planned);
    return dumpedJson(out);
}

int runPin(const std::string& name, bool pin) {
    if (name.empty()) {
        std::cerr << "tarnwick: " << (pin ? "pin" : "unpin")
                  << " needs a NAME (a model's name or a glob pattern)" << std::endl;
        return kExitUsage;
    }
    const std::string path = pinsFilePath();
    auto error = pin ? addPin(path, name) : removePin(path, name);
    if (error) {
        std::cerr << "tarnwick: " << displayEscaped(*error) << std::endl;
        return kExitErrors;
    }
    std::cout << (pin ? "Pinned " : "Unpinned ") << displayEscaped(name) << " (" << displayEscaped(path)
              << ")" << std::endl;
    return kExitComplete;
}

int runPinList(const CommandOptions& options) {
    const std::string path = pinsFilePath();
    auto pins = readPins(path);
    if (auto* error = std::get_if<std::string>(&pins)) {
        std::cerr << "tarnwick: " << displayEscaped(*error) << std::endl;
        return kExitErrors;
    }
    const auto& patterns = std::get<PinsFile>(pins).patterns;
    if (options.json) {
        JsonDocument out = jsonDocument("pinList");
        out["file"] = path;
        out["pins"] = patterns;
        std::cout << dumpedJson(out) << std::endl;
        return kExitComplete;
    }
    if (patterns.empty()) std::cout << "Nothing is pinned (" << displayEscaped(path) << ")." << std::endl;
    for (const auto& pattern : patterns) std::cout << displayEscaped(pattern) << "\n";
    if (!patterns.empty()) std::cout << "(" << displayEscaped(path) << ")" << std::endl;
    return kExitComplete;
}

}  // namespace tarnwick
