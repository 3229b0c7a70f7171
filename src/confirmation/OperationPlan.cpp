#include "confirmation/OperationPlan.h"

#include <algorithm>

#include "deletion/PreservationReasons.h"

namespace tarnwick {

namespace {

bool isCredentialReason(const std::string& reason) {
    return reason.rfind("credential: ", 0) == 0 || reason == kReasonExplicitCredential;
}

}  // namespace

std::string identityText(const TargetIdentity& identity) {
    if (identity.type == 0) return "missing";
    return std::to_string(identity.device) + ":" + std::to_string(identity.inode) + ":" +
           std::to_string(identity.type);
}

void OperationPlan::add(const std::string& owner, const DeletionPlan& plan) {
    const DeletionReport& report = plan.report;
    PlanTarget target{owner, plan.path,      plan.kind(), identityText(plan.identity), report.removedSize,
                      {},    report.failures};
    target.toTrash = plan.toTrash;
    target.planned = plan.identity;
    target.removedWhole =
        std::find(report.removed.begin(), report.removed.end(), plan.path) != report.removed.end();
    for (const auto& path : report.preserved) {
        PlanEntry entry{path, {}, false, {}};
        if (auto reason = report.preservationReasons.find(path); reason != report.preservationReasons.end())
            entry.reason = reason->second;
        if (auto size = report.preservedSizes.find(path); size != report.preservedSizes.end())
            entry.size = size->second;
        entry.credential = isCredentialReason(entry.reason);
        target.kept.push_back(std::move(entry));
    }
    for (const auto& [path, reason] : report.credentialsInside) {
        PlanEntry entry{path, {}, false, reason, true, true};
        target.kept.push_back(std::move(entry));
    }
    targets.push_back(std::move(target));
}

void OperationPlan::total(std::shared_ptr<const InodeLedger> inodes) {
    removed = {};
    kept = {};
    for (const auto& target : targets) {
        // A row the plan says fails moves or frees nothing: the total leaves it out.
        if (target.failures.empty()) removed += target.removed;
        for (const auto& entry : target.kept) {
            if (!entry.insideKept) kept += entry.size;
        }
    }
    ledger = std::move(inodes);
    freedOnDisk = ledger ? ledger->freedOnDisk() : removed.onDisk;
}

std::set<std::string> OperationPlan::keptCredentials() const {
    std::set<std::string> paths;
    for (const auto& target : targets) {
        for (const auto& entry : target.kept) {
            if (entry.credential) paths.insert(entry.path);
        }
    }
    return paths;
}

bool OperationPlan::sameSelection(const OperationPlan& other) const {
    if (preserveCredentials != other.preserveCredentials || targets.size() != other.targets.size())
        return false;
    for (size_t i = 0; i < targets.size(); ++i) {
        const PlanTarget& mine = targets[i];
        const PlanTarget& theirs = other.targets[i];
        if (mine.path != theirs.path || mine.identity != theirs.identity || mine.owner != theirs.owner)
            return false;
    }
    return keptCredentials() == other.keptCredentials();
}

std::vector<std::string> OperationPlan::failures() const {
    std::vector<std::string> all;
    for (const auto& target : targets) all.insert(all.end(), target.failures.begin(), target.failures.end());
    return all;
}

PlannedTargets OperationPlan::plannedTargets() const {
    PlannedTargets planned;
    for (const auto& target : targets) {
        if (target.planned) planned.add(target.path, *target.planned);
    }
    return planned;
}

std::vector<std::string> OperationPlan::noteTexts() const {
    std::vector<std::string> texts;
    texts.reserve(notes.size());
    for (const auto& note : notes) texts.push_back(note.text);
    return texts;
}

}  // namespace tarnwick
