#include "deletion/TargetIdentity.h"

namespace tarnwick {

TargetIdentity targetIdentityOf(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::uint32_t>(info.st_mode & S_IFMT)};
}

std::string changedSincePlan(const std::string& path) { return path + ": changed since the plan"; }

}  // namespace tarnwick
