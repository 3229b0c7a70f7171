#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "confirmation/OperationPlan.h"

namespace tarnwick {

enum class ResultOutcome { complete, dataRemaining, errors, unknown };

/// "COMPLETE", "DATA REMAINS", "ERRORS" or "RESULT — REVIEW DETAILS".
[[nodiscard]] std::string statusLabel(ResultOutcome outcome);

/// "N retained path(s) — review before removing manually" for data remaining or errors, when N ≥ 1.
[[nodiscard]] std::optional<std::string> remainingSummary(ResultOutcome outcome, int count);

/// The outcome of an application uninstall run: errors, else data remaining, else complete.
[[nodiscard]] ResultOutcome applicationOutcome(
    const std::vector<std::string>& failures,
    const std::map<std::string, std::vector<std::string>>& remainingData);

/// What a run of a plan did, measured on disk by planning again right after it.
struct MeasuredRun {
    /// On-disk bytes of the inodes the plan would free that are gone now; 0 for a run that moved
    /// what went to the Trash, which frees nothing.
    std::uint64_t bytesFreed = 0;
    /// For a run that moved what went to the Trash: on-disk bytes of what the plan removes that is
    /// no longer where it was.
    std::uint64_t bytesMoved = 0;
    /// Items the plan would remove that are gone now.
    std::uint64_t itemsRemoved = 0;
    /// What stays in the targets, with why.
    std::vector<PlanEntry> kept;

    bool operator==(const MeasuredRun&) const = default;
};

/// The one result a destructive operation shows the user.
struct ResultAlert {
    std::string title;
    std::string message;
    ResultOutcome outcome = ResultOutcome::unknown;
    int retainedPathCount = 0;
    /// A planned run's measured outcome.
    std::optional<MeasuredRun> measured{};
    /// The Trash operation Restore undoes; 0 when nothing went to the Trash.
    int trashOperation = 0;

    bool operator==(const ResultAlert&) const = default;
};

}  // namespace tarnwick
