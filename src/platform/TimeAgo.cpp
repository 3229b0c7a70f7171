#include "platform/TimeAgo.h"

#include "platform/TimeOfDay.h"

#include <ctime>

namespace tarnwick {

std::string countOf(int64_t count, const std::string& noun, const std::string& plural) {
    const std::string& many = plural.empty() ? noun + "s" : plural;
    return std::to_string(count) + " " + (count == 1 ? noun : many);
}

std::string timeAgo(std::optional<int64_t> then, int64_t now) {
    if (!then) return "unknown";
    const int64_t seconds = now - *then;
    constexpr int64_t kMinute = 60, kHour = 3600, kDay = 86400;
    if (seconds < kMinute) return "just now";
    if (seconds < kHour) return countOf(seconds / kMinute, "minute") + " ago";
    if (seconds < kDay) return countOf(seconds / kHour, "hour") + " ago";
    if (seconds < 14 * kDay) return countOf(seconds / kDay, "day") + " ago";
    if (seconds < 60 * kDay) return countOf(seconds / (7 * kDay), "week") + " ago";
    if (seconds < 365 * kDay) return countOf(seconds / (30 * kDay), "month") + " ago";
    return countOf(seconds / (365 * kDay), "year") + " ago";
}

std::string utcTimeText(std::optional<int64_t> then) {
    return then ? utcTimestamp(static_cast<std::time_t>(*then)) : std::string();
}

}  // namespace tarnwick
