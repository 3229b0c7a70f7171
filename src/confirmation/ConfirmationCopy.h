#pragma once

#include <string>
#include <vector>

namespace tarnwick {

/// The confirmation text composed from data.
class ConfirmationCopy {
public:
    ConfirmationCopy() = delete;

    /// "Selected: " + the names joined with ", " + what the Safety Shield setting means.
    [[nodiscard]] static std::string applications(const std::vector<std::string>& names,
                                                  bool preserveCredentials);
};

}  // namespace tarnwick
