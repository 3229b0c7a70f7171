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

/// The lines of `text` as they are, without their "\n"; a last line without one counts.
[[nodiscard]] std::vector<std::string> splitLines(std::string_view text);

/// The lines of `text`, each trimmed, empty ones dropped.
[[nodiscard]] std::vector<std::string> nonemptyLines(std::string_view text);

/// Whether `text` ends with `suffix`.
[[nodiscard]] inline bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

/// Whether `text` starts with `prefix`.
[[nodiscard]] inline bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace tarnwick
