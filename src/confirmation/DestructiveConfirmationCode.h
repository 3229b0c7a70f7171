#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tarnwick {

/// The eight-digit codes that authorise destructive actions. Codes are never stored or logged.
class DestructiveConfirmationCode {
public:
    DestructiveConfirmationCode() = delete;

    using RandomSource = std::function<uint32_t()>;

    /// A uniform draw from 0 to 99,999,999 from the secure random generator.
    [[nodiscard]] static uint32_t secureRandomValue();
    /// The source's value modulo 100,000,000 as eight digits, leading zeros kept.
    [[nodiscard]] static std::string generate(const RandomSource& randomValue = secureRandomValue);
    /// The ASCII digits of `text`, at most the first eight.
    [[nodiscard]] static std::string filteredInput(std::string_view text);
    /// Eight ASCII digits equal to `expected`.
    [[nodiscard]] static bool matches(std::string_view input, std::string_view expected);
};

}  // namespace tarnwick
