#include "catalogue/AppCategory.h"

namespace tarnwick {

std::string rawValue(AppCategory category) {
    return category == AppCategory::desktop ? "Desktop Application" : "Terminal / CLI Tool";
}

std::optional<AppCategory> appCategoryFromRawValue(std::string_view text) {
    if (text == "Desktop Application") return AppCategory::desktop;
    if (text == "Terminal / CLI Tool") return AppCategory::terminal;
    return std::nullopt;
}

}  // namespace tarnwick
