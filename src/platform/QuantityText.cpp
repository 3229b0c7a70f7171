#include "platform/QuantityText.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

namespace tarnwick {
namespace {

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Where the number ends and the unit begins.
size_t unitStart(std::string_view text, bool decimals) {
    size_t i = 0;
    bool point = false;
    while (i < text.size()) {
        const char c = text[i];
        if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
            ++i;
        } else if (c == '.' && decimals && !point) {
            point = true;
            ++i;
        } else {
            break;
        }
    }
    return i;
}

std::optional<double> sizeUnit(const std::string& unit) {
    struct Unit {
        const char* name;
        double factor;
    };
    static constexpr std::array<Unit, 14> kUnits{{{"", 1.0},
                                                  {"b", 1.0},
                                                  {"k", 1e3},
                                                  {"kb", 1e3},
                                                  {"m", 1e6},
                                                  {"mb", 1e6},
                                                  {"g", 1e9},
                                                  {"gb", 1e9},
                                                  {"t", 1e12},
                                                  {"tb", 1e12},
                                                  {"kib", 1024.0},
                                                  {"mib", 1048576.0},
                                                  {"gib", 1073741824.0},
                                                  {"tib", 1099511627776.0}}};
    for (const Unit& u : kUnits)
        if (unit == u.name) return u.factor;
    return std::nullopt;
}

}  // namespace

std::optional<int64_t> parseByteSize(std::string_view text) {
    const size_t end = unitStart(text, true);
    if (end == 0 || text.substr(0, end) == ".") return std::nullopt;
    const std::optional<double> factor = sizeUnit(lowered(text.substr(end)));
    if (!factor) return std::nullopt;
    const std::string number(text.substr(0, end));
    char* stop = nullptr;
    const double value = std::strtod(number.c_str(), &stop);
    if (stop != number.c_str() + number.size()) return std::nullopt;
    const double bytes = std::round(value * *factor);
    if (!std::isfinite(bytes) || bytes < 0 || bytes >= 9.2e18) return std::nullopt;
    return static_cast<int64_t>(bytes);
}

std::optional<int64_t> parseDurationSeconds(std::string_view text) {
    const size_t end = unitStart(text, false);
    if (end == 0 || end + 1 != text.size()) return std::nullopt;
    int64_t count = 0;
    const auto [ptr, error] = std::from_chars(text.data(), text.data() + end, count);
    if (error != std::errc() || ptr != text.data() + end) return std::nullopt;
    int64_t unit = 0;
    switch (std::tolower(static_cast<unsigned char>(text[end]))) {
        case 's': unit = 1; break;
        case 'm': unit = 60; break;
        case 'h': unit = 3600; break;
        case 'd': unit = 86400; break;
        case 'w': unit = 7 * 86400; break;
        case 'y': unit = 365 * 86400; break;
        default: return std::nullopt;
    }
    if (count > INT64_MAX / unit) return std::nullopt;
    return count * unit;
}

}  // namespace tarnwick
