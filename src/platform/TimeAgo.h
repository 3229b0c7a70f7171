#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarnwick {

/// How long before `now` the moment `then` was, as the reports say it (seconds since the epoch):
/// "just now", "5 minutes ago", "1 hour ago", "3 days ago", "2 weeks ago", "4 months ago",
/// "1 year ago"; "unknown" for none. A moment after `now` (a clock set wrong) reads "just now".
[[nodiscard]] std::string timeAgo(std::optional<int64_t> then, int64_t now);

/// `then` as ISO-8601 UTC ("2026-10-01T12:00:00Z"); "" for none.
[[nodiscard]] std::string utcTimeText(std::optional<int64_t> then);

/// "1 application", "2 applications": `count` and `noun`, with "s" unless the count is one;
/// `plural` when the noun's plural is not its singular and "s".
[[nodiscard]] std::string countOf(int64_t count, const std::string& noun, const std::string& plural = "");

}  // namespace tarnwick
