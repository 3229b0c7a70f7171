/*
 * Checks, by tables of input and expected output, how text is made fit to show on a terminal. One
 * function escapes a single text, line feeds included; the other takes text of several lines and
 * keeps its breaks, except inside the quoted values passed along with it.
 */
#include "platform/DisplayText.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(DisplayText, EscapesWhatCouldActOnATerminal) {
    const struct {
        const char* name;
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain text stays", "llama3:latest (Ollama) ~/x", "llama3:latest (Ollama) ~/x"},
        {"escape sequence", "red\x1b[31mtext", "red\\x1b[31mtext"},
        {"line feed, tab, carriage return", "a\nb\tc\rd", "a\\nb\\tc\\rd"},
        {"other C0 bytes and DEL", std::string("\x01\x07\x08\x7f", 4) + std::string(1, '\0'),
         "\\x01\\x07\\x08\\x7f\\x00"},
        {"a backslash is doubled so the text reads back", "C:\\x1b", "C:\\\\x1b"},
        {"valid UTF-8 stays", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
         "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"C1 control CSI",
         "a\xC2\x9B"
         "31mb",
         "a\\u009b31mb"},
        {"C1 range ends", "\xC2\x80\xC2\x9F\xC2\xA0", "\\u0080\\u009f\xC2\xA0"},
        {"bidirectional override", "evil\xE2\x80\xAEgpj.exe", "evil\\u202egpj.exe"},
        {"isolates and marks", "\xE2\x81\xA6x\xE2\x81\xA9\xE2\x80\x8F", "\\u2066x\\u2069\\u200f"},
        {"line and paragraph separators",
         "a\xE2\x80\xA8"
         "b\xE2\x80\xA9",
         "a\\u2028b\\u2029"},
        {"byte outside UTF-8", "bad\xFFname", "bad\\xffname"},
        {"lone continuation byte", "\x80", "\\x80"},
        {"overlong slash", "\xC0\xAF", "\\xc0\\xaf"},
        {"surrogate half", "\xED\xA0\x80", "\\xed\\xa0\\x80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"truncated sequence before text", "\xE2\x82z", "\\xe2\\x82z"},
        {"truncated sequence at the end", "z\xF0\x9F\x98", "z\\xf0\\x9f\\x98"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(displayEscaped(c.text), c.shown) << c.name;
}

// A break inside a quoted value is escaped so that a name cannot pass for a line of its own. Of
// overlapping values the longest counts: with "x\ny" alone, the second break of "x\ny\nz" would
// stay.
TEST(DisplayText, LinesKeepTheirBreaksButNotThoseOfQuotedNames) {
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> quoted;
        std::string shown;
    } cases[] = {
        {"line breaks stay, controls in a line do not",
         "Removed 1 item.\nErrors:\nx\x1b[2J: denied",
         {},
         "Removed 1 item.\nErrors:\nx\\x1b[2J: denied"},
        {"a quoted name's line feed is escaped",
         "Removed a\nCOMPLETE from Ollama.\nnext",
         {"a\nCOMPLETE"},
         "Removed a\\nCOMPLETE from Ollama.\nnext"},
        {"the longest quoted value wins", "x\ny\nz", {"x\ny", "x\ny\nz"}, "x\\ny\\nz"},
        {"values without a line feed change nothing", "p\nq", {"p", "q"}, "p\nq"},
        {"a quoted value twice", "n\nm and n\nm", {"n\nm"}, "n\\nm and n\\nm"},
        {"trailing line feed", "end\n", {}, "end\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(displayEscapedLines(c.text, c.quoted), c.shown) << c.name;
}

}  // namespace
}  // namespace tarnwick
