#pragma once

#include <string>
#include <variant>

#include "cli/CommandRequest.h"
#include "confirmation/PendingConfirmation.h"
#include "controller/ResultAlert.h"
#include "prune/PrunePolicy.h"

namespace tarnwick {

/// Why a prune cannot start, and the exit status it ends with.
struct PruneRefusal {
    int status;
    std::string message;
};

/// The policy the arguments give, with the pins file's patterns and the --keep names. A usage
/// error without --unused-for or --keep-under; an error when the pins file cannot be read.
[[nodiscard]] std::variant<PrunePolicy, PruneRefusal> prunePolicyFrom(const PruneArguments& arguments);

/// The policy at work as the terminal shows it: what goes (store, size, last use, why), what stays
/// for a reason (pinned, in use, last use unknown), then the policy's notes. Names escaped.
[[nodiscard]] std::string pruneTable(const PendingConfirmation::Prune& prune);

/// `prune --json`: the policy, every decision, the notes and, once planned, the plan (and the
/// result, when given) as `planJson` writes them, as one document.
[[nodiscard]] std::string pruneJson(const PendingConfirmation& pending, const ResultAlert* result = nullptr);

}  // namespace tarnwick
