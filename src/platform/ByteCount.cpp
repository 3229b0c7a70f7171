#include "platform/ByteCount.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "platform/QuantityText.h"

namespace tarnwick {

namespace {

constexpr std::array<const char*, 7> kUnits{"B", "KB", "MB", "GB", "TB", "PB", "EB"};

// `value` (below 1000) with as many decimals as three significant figures leave, zeros dropped.
std::string threeFigures(double value) {
    int decimals = value >= 100 ? 0 : value >= 10 ? 1 : 2;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text = buffer;
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    return text;
}

}  // namespace

std::string formatByteCount(int64_t bytes) {
    if (bytes < 0) return std::string("-").append(formatByteCount(bytes == INT64_MIN ? INT64_MAX : -bytes));
    if (bytes < 1000) return std::to_string(bytes) + " B";
    double value = static_cast<double>(bytes);
    size_t unit = 0;
    while (unit + 1 < kUnits.size() && value >= 1000) {
        value /= 1000;
        ++unit;
    }
    // 999.6 KB rounds to 1000 KB at three figures: that is 1 MB.
    int decimals = value >= 100 ? 0 : value >= 10 ? 1 : 2;
    double scale = std::pow(10.0, decimals);
    if (std::round(value * scale) / scale >= 1000 && unit + 1 < kUnits.size()) {
        value /= 1000;
        ++unit;
    }
    return threeFigures(value) + " " + kUnits[unit];
}

std::string formatDockerSize(const std::string& dockerText) {
    auto bytes = parseByteSize(dockerText);
    return bytes ? formatByteCount(*bytes) : dockerText;
}

}  // namespace tarnwick
