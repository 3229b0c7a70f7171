#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "deletion/DeletionPlan.h"

namespace tarnwick {

/// Whether `name` is one path component: not empty, no "/", neither "." nor "..".
[[nodiscard]] bool isSingleComponent(const std::string& name);

/// The identity (device, inode, type) of the entry `name` directly inside the open folder
/// `folder`, looked at beneath it without following any link (openat2 with RESOLVE_BENEATH and
/// RESOLVE_NO_SYMLINKS where the kernel has it; a name checked to be one component, looked at
/// without following, elsewhere). None with errno set when it cannot be looked at; EINVAL for a
/// name that is not one component. `changed`, when given, gets its status change time in
/// nanoseconds: a rename changes it, so an inode moved out and back in again is told apart.
[[nodiscard]] std::optional<TargetIdentity> identityBeneath(int folder, const std::string& name,
                                                            std::int64_t* changed = nullptr);

}  // namespace tarnwick
