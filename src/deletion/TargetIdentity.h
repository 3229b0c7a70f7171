#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace tarnwick {

/// What a path is, to tell whether it was replaced between a plan and its run.
struct TargetIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    /// The file type bits of the mode (S_IFMT); 0 when nothing is there.
    std::uint32_t type = 0;

    bool operator==(const TargetIdentity&) const = default;
};

/// The identity of what `info` describes.
[[nodiscard]] TargetIdentity targetIdentityOf(const struct stat& info);

/// "PATH: changed since the plan": what a run reports for a target it left alone because what is
/// there now is not what the plan named.
[[nodiscard]] std::string changedSincePlan(const std::string& path);

}  // namespace tarnwick
