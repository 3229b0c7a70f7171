#pragma once

#include <string>
#include <vector>

#include "catalogue/AppInfo.h"
#include "confirmation/OperationPlan.h"
#include "confirmation/PendingConfirmation.h"
#include "controller/ResultAlert.h"
#include "controller/WorkerContext.h"

namespace tarnwick {

/// Where this program lies, for a plan of its self-uninstall; captured on the main thread.
struct SelfLocation {
    std::string bundle;
    std::string executable;
    std::string home;
};

/// What planning may look at besides the filesystem.
enum class PlanScope {
    /// Everything the run decides on: running processes and Docker's current state too.
    full,
    /// The filesystem only: for measuring what a run freed.
    filesystem,
};

/// Worker: the plan of `action` as the code that carries it out decides it now, nothing changed.
/// `scanned` is the last scan (who else uses shared data).
[[nodiscard]] OperationPlan planOperation(const WorkerContext& context, const PendingConfirmation& action,
                                          const std::vector<AppInfo>& scanned, const SelfLocation& self,
                                          PlanScope scope = PlanScope::full);

/// Worker: what is at the targets of `before` (the plan made right before `action` ran) now, nothing
/// changed. An uninstall plans its rule again, which names the same paths; any other action looks
/// at the paths `before` named, so that what an outside program left (`ollama rm`) is still met.
[[nodiscard]] OperationPlan planAfterRun(const WorkerContext& context, const PendingConfirmation& action,
                                         const OperationPlan& before, const std::vector<AppInfo>& scanned,
                                         const SelfLocation& self);

/// Worker: whether the plan `bound` carries still holds, decided without walking a folder: the same
/// targets with the same identities (each looked at where the services plan it now), the same
/// Safety Shield value, and every credential the plan keeps still there. What the run meets inside
/// a folder it decides as it goes (the Shield keeps a credential that appeared meanwhile), and it
/// holds each target to its planned identity on the descriptor it opens. False when `bound` has no
/// plan.
[[nodiscard]] bool stillAsPlanned(const WorkerContext& context, const PendingConfirmation& bound,
                                  const std::vector<AppInfo>& scanned, const SelfLocation& self);

/// What a run did as its engine counted it (`tally`), with `before` (the plan it ran): the bytes
/// whose last name it removed and the items it unlinked, plus, for targets an outside program the
/// run started removed before the engine came (npm's package, say), what the plan gave them; what
/// stays as the plan said it.
[[nodiscard]] MeasuredRun countedRun(const OperationPlan& before, const RunTally& tally);

/// What a run did, from the plan made right before it and one made right after it (planAfterRun).
[[nodiscard]] MeasuredRun measuredRun(const OperationPlan& before, const OperationPlan& after);
/// "Freed 1.2 GB on disk."; for a run that moved to the Trash "Moved 1.2 GB to the Trash; the disk
/// gets the space back when the Trash is emptied."
[[nodiscard]] std::string freedLine(const MeasuredRun& run, bool movedToTrash = false);

/// The outcome the run of `planned` has if nothing changes before it: errors for what the plan sees
/// refused or failing (or a Docker object gone), data remaining for an uninstall or a clean that
/// leaves data in place, else complete.
[[nodiscard]] ResultOutcome plannedOutcome(const PendingConfirmation& planned);

/// The action with `plan` attached, and for an uninstall its notes refreshed from the plan.
[[nodiscard]] PendingConfirmation withPlan(PendingConfirmation action, OperationPlan plan);

}  // namespace tarnwick
