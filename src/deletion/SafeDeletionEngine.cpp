#include "deletion/SafeDeletionEngine.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <set>

#include "deletion/ParallelTreePlan.h"
#include "deletion/PreservationReasons.h"
#include "deletion/TrashDestination.h"
#include "deletion/TrashMove.h"
#include "deletion/TreeWalk.h"
#include "platform/AncestorGuard.h"
#include "platform/PathForms.h"
#include "platform/PathText.h"
#include "platform/SystemError.h"
#include "platform/WrittenPath.h"

namespace tarnwick {

namespace {

const std::string kRefusalPrefix = "Refusing to traverse symlink ancestor: ";
const std::string kRelativeRefusal = "Refusing to delete a relative path: ";
const std::string kEmptyRefusal = "Refusing to delete an empty path";
const std::string kElsewhereRefusal =
    "Refusing to delete a path whose \"..\" leads elsewhere than it reads: ";

DeletionReport failure(std::string message) { return {.failures = {std::move(message)}}; }

DeletionReport kept(const std::string& path, std::string reason) {
    DeletionReport report{.preserved = {path}};
    report.preservationReasons.emplace(path, std::move(reason));
    return report;
}

// Relative paths mean whatever the current directory is at the moment: never a target.
std::optional<std::string> relativeRefusal(const std::string& path) {
    if (path.empty()) return kEmptyRefusal;
    if (path[0] != '/') return kRelativeRefusal + path;
    return std::nullopt;
}

}  // namespace

SafeDeletionEngine::SafeDeletionEngine(CredentialMatcher matcher, Hooks hooks)
    : matcher_(matcher), hooks_(std::move(hooks)) {}

std::optional<std::string> SafeDeletionEngine::deletionRefusal(const std::string& path) const {
    if (auto refusal = relativeRefusal(path)) return refusal;
    std::string standardized = standardizedPath(path);
    if (standardized == "/") return std::nullopt;
    auto lookup = openParent(standardized);
    if (auto* refused = std::get_if<RefusedAncestor>(&lookup)) return kRefusalPrefix + refused->ancestor;
    auto* parent = std::get_if<OpenedParent>(&lookup);
    if (parent != nullptr && hasParentComponent(path)) {
        int error = 0;
        if (resolveAsWritten(path, parent->directory.get(), parent->name, error) ==
            WrittenResolution::elsewhere) {
            return kElsewhereRefusal + path;
        }
    }
    return std::nullopt;
}

SafeDeletionEngine SafeDeletionEngine::movingToTrash(std::shared_ptr<TrashDestination> trash) const {
    SafeDeletionEngine engine = *this;
    engine.trash_ = std::move(trash);
    return engine;
}

SafeDeletionEngine SafeDeletionEngine::confinedTo(std::shared_ptr<const PlannedTargets> planned) const {
    SafeDeletionEngine engine = *this;
    engine.planned_ = std::move(planned);
    return engine;
}

SafeDeletionEngine SafeDeletionEngine::tallying(std::shared_ptr<RunTally> tally) const {
    SafeDeletionEngine engine = *this;
    engine.tally_ = std::move(tally);
    return engine;
}

SafeDeletionEngine SafeDeletionEngine::lookingAtTargetsOnly() const {
    SafeDeletionEngine engine = *this;
    engine.targetsOnly_ = true;
    return engine;
}

std::optional<std::string> SafeDeletionEngine::trashRefusal(const std::string& path) const {
    if (!trash_ || relativeRefusal(path)) return std::nullopt;
    std::string standardized = standardizedPath(path);
    if (standardized == "/") return std::nullopt;
    auto lookup = openParent(standardized);
    auto* parent = std::get_if<OpenedParent>(&lookup);
    if (parent == nullptr) return std::nullopt;
    struct stat info;
    if (fstatat(parent->directory.get(), parent->name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return trash_->refusal(parent->directory.get(), parent->name, path);
}

std::optional<std::string> SafeDeletionEngine::protection(
    const std::string& canonical, const std::vector<std::string>& explicitCredentials) const {
    if (auto reason = matcher_.credentialReason(canonical)) return credentialPreservationReason(*reason);
    for (const auto& credential : explicitCredentials) {
        if (isSameOrInside(canonical, credential)) return std::string(kReasonExplicitCredential);
    }
    return std::nullopt;
}

DeletionReport SafeDeletionEngine::deleteItem(const std::string& path, bool preserveCredentials,
                                              const std::vector<std::string>& explicitCredentialPaths,
                                              bool preserveUnrecognized) const {
    if (!planned_) {
        DeletionReport report = act(path, preserveCredentials, explicitCredentialPaths, preserveUnrecognized,
                                    nullptr, nullptr, nullptr);
        if (tally_) tally_->add(path, report);
        return report;
    }
    auto identity = planned_->identityOf(path);
    if (!identity) return failure(changedSincePlan(path));
    return deleteItem(path, *identity, preserveCredentials, explicitCredentialPaths, preserveUnrecognized);
}

DeletionReport SafeDeletionEngine::deleteItem(const std::string& path, const TargetIdentity& planned,
                                              bool preserveCredentials,
                                              const std::vector<std::string>& explicitCredentialPaths,
                                              bool preserveUnrecognized) const {
    DeletionReport report = act(path, preserveCredentials, explicitCredentialPaths, preserveUnrecognized,
                                nullptr, nullptr, &planned);
    if (tally_) tally_->add(path, report);
    return report;
}

DeletionPlan SafeDeletionEngine::planItem(const std::string& path, bool preserveCredentials,
                                          const std::vector<std::string>& explicitCredentialPaths,
                                          bool preserveUnrecognized, InodeLedger& ledger) const {
    DeletionPlan plan{path, {}, {}};
    plan.report = act(path, preserveCredentials, explicitCredentialPaths, preserveUnrecognized, &ledger,
                      &plan.identity, nullptr);
    // Later targets of the plan then know what this one takes.
    if (!plan.report.removed.empty() || plan.report.removedSize.items > 0)
        ledger.recordTaking(canonicalPath(path));
    if (trash_ && (!plan.report.removed.empty() || plan.report.removedSize.items > 0)) {
        plan.trashRefusal = trashRefusal(path);
        plan.toTrash = !plan.trashRefusal;
        // The run leaves it where it is and says why, as the plan does.
        if (plan.trashRefusal) plan.report.failures.push_back(*plan.trashRefusal);
    }
    return plan;
}

DeletionReport SafeDeletionEngine::act(const std::string& path, bool preserveCredentials,
                                       const std::vector<std::string>& explicitCredentialPaths,
                                       bool preserveUnrecognized, InodeLedger* plan, TargetIdentity* identity,
                                       const TargetIdentity* expected) const {
    if (auto refusal = relativeRefusal(path)) return failure(*refusal);
    std::string standardized = standardizedPath(path);
    std::string canonical = aliasNormalized(standardized);
    // The root cannot be removed; say so without touching anything below it.
    if (standardized == "/") return failure(pathFailure(path, EBUSY));

    auto lookup = openParent(standardized);
    if (auto* refused = std::get_if<RefusedAncestor>(&lookup))
        return failure(kRefusalPrefix + refused->ancestor);
    if (std::holds_alternative<MissingAncestor>(lookup)) return {};
    if (auto* broken = std::get_if<AncestorFailure>(&lookup))
        return failure(pathFailure(path, broken->error));
    auto& parent = std::get<OpenedParent>(lookup);
    int holder = parent.directory.get();
    const std::string& name = parent.name;

    if (hasParentComponent(path)) {
        int error = 0;
        switch (resolveAsWritten(path, holder, name, error)) {
            case WrittenResolution::same: break;
            case WrittenResolution::elsewhere: return failure(kElsewhereRefusal + path);
            case WrittenResolution::missing: return {};
            case WrittenResolution::failed: return failure(pathFailure(path, error));
        }
    }

    struct stat info;
    if (fstatat(holder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return {};
        return failure(pathFailure(path, errno));
    }
    // Taken by an earlier target of the plan: missing by the time this one runs.
    if (plan != nullptr && plan->takenEarlier(info)) return {};
    if (identity != nullptr) *identity = targetIdentityOf(info);
    // Not the target the plan named: nothing of it is touched. A directory is compared again on
    // the descriptor the walk opens, in case it is replaced after this look.
    if (expected != nullptr && targetIdentityOf(info) != *expected) return failure(changedSincePlan(path));

    std::vector<std::string> explicitCredentials;
    for (const auto& credential : explicitCredentialPaths)
        explicitCredentials.push_back(canonicalPath(credential));

    std::set<std::string> explicitSet(explicitCredentials.begin(), explicitCredentials.end());
    // A plan sizes what it keeps whole, and looks inside a kept folder for credentials.
    auto keptWhole = [&](std::string reason) {
        DeletionReport report = kept(path, std::move(reason));
        if (plan == nullptr || targetsOnly_) return report;
        if (!S_ISDIR(info.st_mode)) {
            report.preservedSizes.emplace(path, plan->record(info, false));
            return report;
        }
        WalkPolicy looking;
        looking.matcher = &matcher_;
        looking.explicitCredentials = &explicitSet;
        KeptTreeSurvey survey = surveyKeptDirectory(holder, name, canonical, path, looking, *plan);
        report.preservedSizes.emplace(path, survey.size);
        report.credentialsInside = std::move(survey.credentials);
        return report;
    };

    if (preserveCredentials) {
        if (auto reason = protection(canonical, explicitCredentials)) return keptWhole(std::move(*reason));
        // A file named as a target is judged by what it holds too, as a file inside a folder is.
        if (S_ISREG(info.st_mode)) {
            if (auto reason = matcher_.contentReason(holder, name, DT_REG))
                return keptWhole(credentialPreservationReason(*reason));
        }
    }

    WalkPolicy policy;
    policy.preserveCredentials = preserveCredentials;
    policy.preserveUnrecognized = preserveCredentials && preserveUnrecognized;
    policy.matcher = &matcher_;
    policy.explicitCredentials = &explicitSet;
    policy.afterOpeningDirectory = hooks_.afterOpeningDirectory;
    policy.expected = expected;
    // Trash mode moves what would be deleted; its plan is the deletion's, with where it goes.
    bool moving = trash_ && plan == nullptr;

    if (!S_ISDIR(info.st_mode)) {
        if (preserveCredentials && preserveUnrecognized) return keptWhole(std::string(kReasonUncertainData));
        if (plan != nullptr) {
            DeletionReport report{.removed = {path}, .removedItemCount = 1};
            report.removedSize = plan->record(info, true);
            return report;
        }
        if (moving) return moveToTrash(holder, name, canonical, path, false, policy, *trash_);
        if (unlinkat(holder, name.c_str(), 0) == 0)
            return {.removed = {path}, .removedItemCount = 1, .freedOnDisk = freedByRemoving(info)};
        return errno == ENOENT ? DeletionReport{} : failure(pathFailure(path, errno));
    }

    if (moving) return moveToTrash(holder, name, canonical, path, true, policy, *trash_);
    if (plan != nullptr && targetsOnly_) return {.removed = {path}, .removedItemCount = 1};
    // The parallel removal decides as the walk does with the Shield off; a plan takes the walk.
    if (!preserveCredentials && plan == nullptr) {
        return removeTreeInParallel(holder, name, path, hooks_, expected);
    }
    // A plan with the Shield off only sizes what goes: the pool walks it, unless it meets anything
    // but a plain tree, or an earlier target takes part of it; the one-thread walk then decides.
    if (plan != nullptr && !preserveCredentials && !hooks_.afterOpeningDirectory &&
        !plan->mayHoldTaken(canonical)) {
        if (auto planned = planWholeTreeInParallel(holder, name, path, *plan)) return std::move(*planned);
    }
    return walkDirectory(holder, name, canonical, path, policy, plan);
}

}  // namespace tarnwick
