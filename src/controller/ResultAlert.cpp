#include "controller/ResultAlert.h"

#include <algorithm>

#include "platform/Text.h"

namespace tarnwick {

std::string statusLabel(ResultOutcome outcome) {
    switch (outcome) {
        case ResultOutcome::complete: return "COMPLETE";
        case ResultOutcome::dataRemaining: return "DATA REMAINS";
        case ResultOutcome::errors: return "ERRORS";
        case ResultOutcome::cancelled: return "CANCELLED";
        case ResultOutcome::unknown: break;
    }
    return "RESULT \u2014 REVIEW DETAILS";
}

std::optional<std::string> remainingSummary(ResultOutcome outcome, int count) {
    if (count < 1) return std::nullopt;
    if (outcome == ResultOutcome::complete || outcome == ResultOutcome::unknown) return std::nullopt;
    if (outcome == ResultOutcome::cancelled)
        return std::to_string(count) + " path" + (count == 1 ? "" : "s") +
               " not reached before the cancellation \u2014 still in place";
    return std::to_string(count) + " retained path" + (count == 1 ? "" : "s") +
           " \u2014 review before removing manually";
}

ResultOutcome applicationOutcome(const std::vector<std::string>& failures,
                                 const std::map<std::string, std::vector<std::string>>& remainingData) {
    if (!failures.empty()) return ResultOutcome::errors;
    if (!remainingData.empty()) return ResultOutcome::dataRemaining;
    return ResultOutcome::complete;
}

namespace {

std::string joinedLines(std::vector<std::string> lines) {
    lines.erase(std::remove(lines.begin(), lines.end(), std::string()), lines.end());
    return joinStrings(lines, "\n");
}

}  // namespace

std::string ResultAlert::message() const {
    std::string errorPart;
    if (!errors.empty()) errorPart = "Errors:\n" + joinStrings(errors, "\n");
    return joinedLines({summary, errorPart, joinStrings(trashLines, "\n")});
}

std::string ResultAlert::summaryWithTrash() const {
    return joinedLines({summary, joinStrings(trashLines, "\n")});
}

ResultAlert cancelledResult(ResultAlert run) {
    // A step names the item it stopped at ("Claude Code: Operation cancelled."): that is no error.
    auto isCancellation = [](const std::string& error) {
        const std::string marker = kOperationCancelled;
        return error.size() >= marker.size() &&
               error.compare(error.size() - marker.size(), marker.size(), marker) == 0;
    };
    auto& errors = run.errors;
    errors.erase(std::remove_if(errors.begin(), errors.end(), isCancellation), errors.end());
    std::vector<std::string> lines;
    for (const auto& line : splitLines(run.summary)) {
        if (!isCancellation(line)) lines.push_back(line);
    }
    run.summary =
        joinedLines({"Stopped at your request; what was done before stays done.", joinStrings(lines, "\n")});
    run.title = "Cancelled";
    run.outcome = ResultOutcome::cancelled;
    return run;
}

}  // namespace tarnwick
