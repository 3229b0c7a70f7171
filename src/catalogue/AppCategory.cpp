#include "catalogue/AppCategory.h"

namespace tarnwick {

std::string rawValue(AppCategory category) {
    return category == AppCategory::desktop ? "Desktop Application" : "Terminal / CLI Tool";
}

}  // namespace tarnwick
