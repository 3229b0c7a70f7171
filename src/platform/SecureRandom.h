#pragma once

#include <cstdint>

namespace tarnwick {

/// A uniformly distributed value in [0, bound) from the system's cryptographically secure
/// generator, without modulo bias. `bound` must be at least 1.
[[nodiscard]] uint32_t secureRandomBelow(uint32_t bound);

}  // namespace tarnwick
