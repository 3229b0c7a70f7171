#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

/// Mixes the hash of `value` into `seed` (the boost recipe).
template <typename T>
void hashCombine(std::size_t& seed, const T& value) {
    seed ^= std::hash<T>{}(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

inline void hashCombine(std::size_t& seed, const std::vector<std::string>& values) {
    hashCombine(seed, values.size());
    for (const auto& value : values) hashCombine(seed, value);
}

inline void hashCombine(std::size_t& seed, const std::optional<std::string>& value) {
    hashCombine(seed, value.has_value());
    if (value) hashCombine(seed, *value);
}

}  // namespace tarnwick
