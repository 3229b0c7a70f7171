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

}  // namespace tarnwick
