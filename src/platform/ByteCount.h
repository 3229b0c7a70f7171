#pragma once

#include <cstdint>
#include <string>

namespace tarnwick {

/// A byte count for people to read, the one style of every front end: decimal units (B, KB, MB,
/// GB, TB, PB), three significant figures, trailing zeros dropped: "0 B", "434 B", "20 KB",
/// "12.3 KB", "950 MB", "4.92 GB", "1.23 TB". A negative count reads as its magnitude with "-".
[[nodiscard]] std::string formatByteCount(int64_t bytes);

}  // namespace tarnwick
