#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "deletion/CredentialMatcher.h"
#include "deletion/DeletionPlan.h"
#include "deletion/DeletionReport.h"
#include "deletion/ParallelTreeRemoval.h"
#include "deletion/PlannedTargets.h"
#include "deletion/RunTally.h"

namespace tarnwick {

class TrashDestination;

/// The one component that deletes. It refuses a relative path, a path reached through a
/// symbolic-link ancestor (other than /tmp, /var and /etc) and one whose ".." leads elsewhere than
/// it reads; skips a missing path; never enters another mount (its mount point is kept); and with
/// the Safety Shield on keeps credentials, explicit credentials and, when asked, uncertain data. It
/// works through directory descriptors only, so a directory swapped for a link meanwhile is never
/// followed. What vanishes meanwhile is no failure. No state between calls; safe to share between
/// threads.
class SafeDeletionEngine {
public:
    /// Observation points and fault seams for tests that stage races and failures: a directory's
    /// path (caller's form) right after a walk opened and listed it, and the starter of the
    /// Shield-off removal's helper threads.
    using Hooks = RemovalHooks;

    explicit SafeDeletionEngine(CredentialMatcher matcher = CredentialMatcher(), Hooks hooks = {});

    /// The same engine in trash mode: every deleteItem moves what it would delete into `trash`
    /// instead (renames from the descriptors it holds, same filesystem only), with the same
    /// refusals, link and race guarantees, and Shield decisions. Other destructive operations take
    /// this engine to offer the Trash.
    [[nodiscard]] SafeDeletionEngine movingToTrash(std::shared_ptr<TrashDestination> trash) const;
    /// Whether this engine moves to the Trash instead of deleting.
    [[nodiscard]] bool movesToTrash() const { return trash_ != nullptr; }

    /// The same engine bound to a confirmed plan: every deleteItem acts only on a path `planned`
    /// names, as deleteItem with its planned identity does; a path the plan did not name is left
    /// alone and reported "changed since the plan". The run of a confirmed plan deletes with it.
    [[nodiscard]] SafeDeletionEngine confinedTo(std::shared_ptr<const PlannedTargets> planned) const;

    /// The same engine adding what each deleteItem removed and freed to `tally`.
    [[nodiscard]] SafeDeletionEngine tallying(std::shared_ptr<RunTally> tally) const;

    /// The same engine planning by looking at each target alone: planItem gives the target's
    /// identity and the Shield's decision on the target itself, but walks no folder (a folder goes
    /// whole, unsized, and one kept whole is not looked into). For re-checking a shown plan.
    [[nodiscard]] SafeDeletionEngine lookingAtTargetsOnly() const;

    /// Deletes `path` and everything below it, or with `preserveCredentials` what the Safety Shield
    /// lets go. `explicitCredentialPaths` and `preserveUnrecognized` matter only with the Shield on.
    /// Reported paths are in the caller's form; a missing path gives an empty report. In trash mode
    /// what goes is moved to the Trash and listed in the report's `trashed` too.
    [[nodiscard]] DeletionReport deleteItem(const std::string& path, bool preserveCredentials,
                                            const std::vector<std::string>& explicitCredentialPaths = {},
                                            bool preserveUnrecognized = false) const;

    /// deleteItem for a target a plan named with `planned`: the identity (device, inode, type) is
    /// compared on what the engine opened before anything is touched, and a target that is not
    /// the planned one any more is left alone, with the failure "PATH: changed since the plan".
    /// A planned target that is gone gives an empty report, as a missing path does.
    [[nodiscard]] DeletionReport deleteItem(const std::string& path, const TargetIdentity& planned,
                                            bool preserveCredentials,
                                            const std::vector<std::string>& explicitCredentialPaths = {},
                                            bool preserveUnrecognized = false) const;

    /// What deleteItem with the same arguments would do, decided by the same walk with nothing
    /// removed: what goes, sized, what stays with its size and reason, credentials inside folders
    /// kept whole, and the failures it would meet. Sizes count each inode once across `ledger`,
    /// which one plan shares between all its paths. In trash mode it also says whether what goes
    /// can go to the Trash; where it cannot, that is one of the failures.
    [[nodiscard]] DeletionPlan planItem(const std::string& path, bool preserveCredentials,
                                        const std::vector<std::string>& explicitCredentialPaths,
                                        bool preserveUnrecognized, InodeLedger& ledger) const;

    /// Why deleteItem would refuse `path`, or none: an empty or relative path, "Refusing to traverse
    /// symlink ancestor: " + the first such ancestor, or a ".." that leads elsewhere than it reads.
    [[nodiscard]] std::optional<std::string> deletionRefusal(const std::string& path) const;

    /// In trash mode, why the existing `path` could not go to the Trash (no trash on its filesystem
    /// takes it by rename), or none; for the plan shown before the code.
    [[nodiscard]] std::optional<std::string> trashRefusal(const std::string& path) const;

private:
    /// deleteItem's one decision path; with a ledger it only plans and fills `identity`; with
    /// `expected` it acts only on that target.
    [[nodiscard]] DeletionReport act(const std::string& path, bool preserveCredentials,
                                     const std::vector<std::string>& explicitCredentialPaths,
                                     bool preserveUnrecognized, InodeLedger* plan, TargetIdentity* identity,
                                     const TargetIdentity* expected) const;
    /// Why the Shield keeps the target (canonical form) as a whole; none when it does not.
    [[nodiscard]] std::optional<std::string> protection(
        const std::string& canonical, const std::vector<std::string>& explicitCredentials) const;

    CredentialMatcher matcher_;
    Hooks hooks_;
    std::shared_ptr<TrashDestination> trash_;
    std::shared_ptr<const PlannedTargets> planned_;
    std::shared_ptr<RunTally> tally_;
    bool targetsOnly_ = false;
};

}  // namespace tarnwick
