#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

/// Strict UTF-8 check: no overlong forms, no surrogates, nothing above U+10FFFF.
[[nodiscard]] bool isValidUtf8(std::string_view bytes);

/// The text without leading and trailing spaces, tabs, newlines, carriage returns, form and line feeds.
[[nodiscard]] std::string_view trimWhitespace(std::string_view text);

/// The parts with `separator` between neighbours.
[[nodiscard]] std::string joinStrings(const std::vector<std::string>& parts, std::string_view separator);

/// Whether `text` starts with `prefix`.
[[nodiscard]] inline bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace tarnwick
