#pragma once

#include <QRegularExpression>
#include <QString>
#include <string>
#include <vector>

#include "platform/DisplayText.h"
#include "platform/HomeDirectory.h"
#include "platform/PathText.h"

namespace tarnwick {

// Names and paths come from the disk and from Docker, so the window shows them, and every text
// built around them, with their control characters escaped: a name is shown, never executed.

/// A text of ours that holds no outside value, as it is.
[[nodiscard]] inline QString plainText(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

/// A name, path or one-line message, escaped.
[[nodiscard]] inline QString shownText(const std::string& text) { return plainText(displayEscaped(text)); }

/// `path` with the home as "~" (as it is elsewhere).
[[nodiscard]] inline std::string homeShortened(const std::string& path) {
    const std::string home = homeDirectory();
    if (home.empty() || home == "/" || !isSameOrInside(path, home)) return path;
    std::string shown(1, '~');
    shown.append(path, home.size(), std::string::npos);
    return shown;
}

/// `text` with each path in it that starts at the home written from "~" (a whole path only: the
/// home's name must end where a path component ends).
[[nodiscard]] inline std::string homeShortenedText(const std::string& text) {
    const std::string home = homeDirectory();
    if (home.empty() || home == "/") return text;
    auto opens = [](char c) {
        return c == ' ' || c == '\n' || c == '(' || c == '\'' || c == '"' || c == '\t';
    };
    auto closes = [](char c) {
        return c == '/' || c == ' ' || c == '\n' || c == ')' || c == ',' || c == ':' || c == '\'' ||
               c == '"' || c == ';' || c == '\t';
    };
    std::string shown;
    size_t from = 0;
    for (size_t at = text.find(home); at != std::string::npos; at = text.find(home, at + 1)) {
        size_t end = at + home.size();
        bool whole = (at == 0 || opens(text[at - 1])) && (end == text.size() || closes(text[end]));
        if (!whole || at < from) continue;
        shown.append(text, from, at - from);
        shown.push_back('~');
        from = end;
    }
    shown.append(text, from, std::string::npos);
    return shown;
}

/// `shownLines` of `text` with the home as "~" in its paths (and in the quoted values with it).
[[nodiscard]] inline QString shownHomeLines(const std::string& text, const std::vector<std::string>& quoted) {
    std::vector<std::string> shortened = quoted;
    for (const auto& value : quoted) shortened.push_back(homeShortenedText(value));
    return plainText(displayEscapedLines(homeShortenedText(text), shortened));
}

/// A path as a person reads it: the home as "~", escaped.
[[nodiscard]] inline QString shownPath(const std::string& path) { return shownText(homeShortened(path)); }

/// A text of several lines that may quote `quoted` values: its own line breaks stay, a line feed
/// inside one of the values is escaped with it.
[[nodiscard]] inline QString shownLines(const std::string& text, const std::vector<std::string>& quoted) {
    return plainText(displayEscapedLines(text, quoted));
}

/// `text` with the space inside each size ("4.92 GB") made non-breaking, so that a wrapped line
/// never parts a number from its unit.
[[nodiscard]] inline QString sizesKeptWhole(QString text) {
    static const QRegularExpression size(QStringLiteral("(\\d) (bytes|[KMGT]?B|kB)\\b"));
    return text.replace(size, QStringLiteral("\\1\u00A0\\2"));
}

}  // namespace tarnwick
