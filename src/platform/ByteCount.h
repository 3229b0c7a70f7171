#pragma once

#include <cstdint>
#include <string>

namespace tarnwick {

/// A byte count for people to read, the one style of every front end: decimal units (B, KB, MB,
/// GB, TB, PB), three significant figures, trailing zeros dropped: "0 B", "434 B", "20 KB",
/// "12.3 KB", "950 MB", "4.92 GB", "1.23 TB". A negative count reads as its magnitude with "-".
[[nodiscard]] std::string formatByteCount(int64_t bytes);

/// A size as Docker prints it ("4.92GB", "72.8MB", rounded to three figures) in the style above
/// ("4.92 GB"); the text as given when it is no such size.
[[nodiscard]] std::string formatDockerSize(const std::string& dockerText);

}  // namespace tarnwick
