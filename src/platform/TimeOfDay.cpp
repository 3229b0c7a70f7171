#include "platform/TimeOfDay.h"

#include <ctime>

namespace tarnwick {

std::string currentTimeOfDay() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

std::string utcTimestamp(std::time_t time) {
    std::tm utc{};
    if (gmtime_r(&time, &utc) == nullptr) return {};
    char text[32];
    if (std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc) == 0) return {};
    return text;
}

}  // namespace tarnwick
