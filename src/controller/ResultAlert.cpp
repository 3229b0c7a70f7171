#include "controller/ResultAlert.h"

#include <algorithm>

#include "platform/Text.h"

namespace tarnwick {

std::string statusLabel(ResultOutcome outcome) {
    switch (outcome) {
        case ResultOutcome::complete: return "COMPLETE";
        case ResultOutcome::dataRemaining: return "DATA REMAINS";
        case ResultOutcome::errors: return "ERRORS";
        case ResultOutcome::unknown: break;
    }
    return "RESULT \u2014 REVIEW DETAILS";
}

std::optional<std::string> remainingSummary(ResultOutcome outcome, int count) {
    if (count < 1) return std::nullopt;
    if (outcome == ResultOutcome::complete || outcome == ResultOutcome::unknown) return std::nullopt;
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

}  // namespace tarnwick
