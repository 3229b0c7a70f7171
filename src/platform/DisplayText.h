#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

/// `text` made safe to print on a terminal, readable and reversible: a backslash is written "\\",
/// a line feed, tab and carriage return "\n", "\t" and "\r", any other C0 control byte and DEL
/// "\xNN" (two lower-case hex digits), a byte that is not part of valid UTF-8 "\xNN" as well, and
/// the code points that control a terminal or the text's direction (C1 controls, U+2028, U+2029,
/// the bidirectional marks, embeddings, overrides and isolates) "\uNNNN". Everything else, valid
/// UTF-8 included, is kept as it is.
[[nodiscard]] std::string displayEscaped(std::string_view text);

/// The same for a text of several lines built around names: its line feeds stay line breaks,
/// except those inside an occurrence of one of `quoted` (names and paths the text may contain),
/// which is escaped whole, so that a line feed in a name cannot start a line of its own.
[[nodiscard]] std::string displayEscapedLines(std::string_view text,
                                              const std::vector<std::string>& quoted = {});

}  // namespace tarnwick
