#include "confirmation/DestructiveConfirmationCode.h"

#include <cstdio>

#include "platform/SecureRandom.h"

namespace tarnwick {

namespace {
constexpr uint32_t kCodeRange = 100'000'000;
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

uint32_t DestructiveConfirmationCode::secureRandomValue() { return secureRandomBelow(kCodeRange); }

std::string DestructiveConfirmationCode::generate(const RandomSource& randomValue) {
    char code[16];
    std::snprintf(code, sizeof code, "%08u", static_cast<unsigned>(randomValue() % kCodeRange));
    return code;
}

std::string DestructiveConfirmationCode::filteredInput(std::string_view text) {
    std::string digits;
    for (char c : text) {
        if (isAsciiDigit(c) && digits.size() < 8) digits.push_back(c);
    }
    return digits;
}

bool DestructiveConfirmationCode::matches(std::string_view input, std::string_view expected) {
    if (input.size() != 8) return false;
    for (char c : input) {
        if (!isAsciiDigit(c)) return false;
    }
    return input == expected;
}

}  // namespace tarnwick
