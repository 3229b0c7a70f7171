#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

/// Why an entry was kept, as reports give it beside the entry's path.
inline constexpr std::string_view kReasonOtherFilesystem = "on another filesystem";
inline constexpr std::string_view kReasonUncertainData = "uncertain data";
inline constexpr std::string_view kReasonExplicitCredential = "explicit credential path";

/// "credential: " + what the matcher recognised ("credential: SSH private key").
[[nodiscard]] inline std::string credentialPreservationReason(std::string_view matcherReason) {
    return "credential: " + std::string(matcherReason);
}

}  // namespace tarnwick
