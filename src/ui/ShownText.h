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

/// A path as a person reads it: the home as "~", escaped.
[[nodiscard]] inline QString shownPath(const std::string& path) {
    const std::string home = homeDirectory();
    if (home.empty() || home == "/" || !isSameOrInside(path, home)) return shownText(path);
    std::string shown(1, '~');
    shown.append(path, home.size(), std::string::npos);
    return shownText(shown);
}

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
