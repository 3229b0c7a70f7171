#include "docker/DockerSizeText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace tarnwick {

std::optional<int64_t> dockerSizeBytes(std::string_view text) {
    double number = 0;
    auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), number, std::chars_format::fixed);
    if (error != std::errc() || !(number >= 0)) return std::nullopt;
    std::string unit(end, text.data() + text.size());
    if (!unit.empty() && unit.front() == ' ') unit.erase(0, 1);
    for (char& c : unit) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);

    struct Unit {
        const char* name;
        double factor;
    };
    static constexpr std::array<Unit, 14> kUnits{{{"", 1},
                                                  {"B", 1},
                                                  {"KB", 1e3},
                                                  {"MB", 1e6},
                                                  {"GB", 1e9},
                                                  {"TB", 1e12},
                                                  {"PB", 1e15},
                                                  {"KIB", 1024.0},
                                                  {"MIB", 1048576.0},
                                                  {"GIB", 1073741824.0},
                                                  {"TIB", 1099511627776.0},
                                                  {"K", 1e3},
                                                  {"M", 1e6},
                                                  {"G", 1e9}}};
    for (const auto& candidate : kUnits) {
        if (unit != candidate.name) continue;
        double bytes = std::round(number * candidate.factor);
        if (bytes >= 9.2e18) return std::nullopt;
        return static_cast<int64_t>(bytes);
    }
    return std::nullopt;
}

}  // namespace tarnwick
