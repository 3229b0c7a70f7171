#pragma once

#include "platform/UniqueFd.h"

namespace tarnwick {

/// Opens `name` (relative to the open folder `directory`, or AT_FDCWD) with `flags` so that reading
/// it does not record a use: with O_NOATIME where the system has it and lets this process ask (the
/// file's owner, or CAP_FOWNER); refused with EPERM, a plain open. A look at a file's contents must
/// not make the tool it belongs to look used today.
[[nodiscard]] UniqueFd openQuietly(int directory, const char* name, int flags);

}  // namespace tarnwick
