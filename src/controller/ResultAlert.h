#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "confirmation/OperationPlan.h"

namespace tarnwick {

enum class ResultOutcome { complete, dataRemaining, errors, unknown, cancelled };

/// "COMPLETE", "DATA REMAINS", "ERRORS", "CANCELLED" or "RESULT — REVIEW DETAILS".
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
    /// Items the plan would remove that are still there.
    std::uint64_t itemsLeft = 0;
    /// What stays in the targets, with why.
    std::vector<PlanEntry> kept;

    bool operator==(const MeasuredRun&) const = default;
};

/// The one result a destructive operation shows the user, as fields a front end lays out itself.
struct ResultAlert {
    std::string title;
    /// What the run did and what it left, one line each, without its errors.
    std::string summary;
    ResultOutcome outcome = ResultOutcome::unknown;
    /// What the run left in place for the user to review, one entry each.
    std::vector<std::string> retainedPaths{};
    /// What went wrong, one message each, as the run said it.
    std::vector<std::string> errors{};
    /// What went to the Trash and how to bring it back, one line each.
    std::vector<std::string> trashLines{};
    /// A planned run's measured outcome.
    std::optional<MeasuredRun> measured{};
    /// The Trash operation Restore undoes; 0 when nothing went to the Trash.
    int trashOperation = 0;
    /// A routine success that the console line and the lists already tell: a window need not show
    /// it; a command line still reports it.
    bool routine = false;

    /// The summary, then "Errors:" and the errors when there are any, then the Trash lines.
    [[nodiscard]] std::string message() const;
    /// The summary and the Trash lines: all but the errors.
    [[nodiscard]] std::string summaryWithTrash() const;

    bool operator==(const ResultAlert&) const = default;
};

/// The message a step leaves among a run's errors when it meets the cancellation.
inline constexpr const char* kOperationCancelled = "Operation cancelled.";

/// `run`, which stopped at a cancellation, as the user asked for it: "Cancelled", its summary (what
/// was done before), its real errors without the cancellation's own messages, its Trash lines.
[[nodiscard]] ResultAlert cancelledResult(ResultAlert run);

}  // namespace tarnwick
