#pragma once

#include <string>

namespace tarnwick {

enum class ResultOutcome { complete, dataRemaining, errors, unknown };

/// The one result a destructive operation shows the user.
struct ResultAlert {
    std::string title;
    std::string message;
    ResultOutcome outcome = ResultOutcome::unknown;
    int retainedPathCount = 0;

    bool operator==(const ResultAlert&) const = default;
};

}  // namespace tarnwick
