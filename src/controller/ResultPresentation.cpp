#include "controller/ResultPresentation.h"

namespace tarnwick {

namespace {
constexpr std::string_view kMarker = "\nErrors:\n";
}

std::optional<std::vector<std::string>> parsedErrorLines(const std::string& message) {
    auto at = message.find(kMarker);
    if (at == std::string::npos) return std::nullopt;
    std::vector<std::string> lines;
    size_t start = at + kMarker.size();
    while (start <= message.size()) {
        size_t end = message.find('\n', start);
        if (end == std::string::npos) end = message.size();
        if (end > start) lines.push_back(message.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string resultSummaryText(const std::string& message) { return message.substr(0, message.find(kMarker)); }

}  // namespace tarnwick
