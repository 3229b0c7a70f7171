#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarnwick {

/// A size as users write it: a number (decimals allowed) and an optional unit, case-insensitive:
/// B, K/KB, M/MB, G/GB, T/TB in powers of 1000, KiB, MiB, GiB, TiB in powers of 1024 ("10GB",
/// "1.5g", "500MiB", "0"). None for anything else, a negative figure or one past 2^63 bytes.
[[nodiscard]] std::optional<int64_t> parseByteSize(std::string_view text);

/// A span of time as users write it: a whole number and one unit, s, m (minutes), h, d, w or y
/// (365 days) ("90d", "2w", "1y"). None for anything else or a span past 2^63 seconds.
[[nodiscard]] std::optional<int64_t> parseDurationSeconds(std::string_view text);

}  // namespace tarnwick
