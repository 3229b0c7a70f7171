#include "platform/DisplayText.h"

#include <algorithm>
#include <cstdint>

namespace tarnwick {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendByteEscape(std::string& out, unsigned char byte) {
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
}

void appendCodePointEscape(std::string& out, uint32_t codePoint) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(codePoint >> shift) & 0xF];
}

// Code points that move the cursor, end a line or reorder the text around them on display.
bool actsOnDisplay(uint32_t codePoint) {
    return (codePoint >= 0x80 && codePoint <= 0x9F) || codePoint == 0x061C || codePoint == 0x200E ||
           codePoint == 0x200F || codePoint == 0x2028 || codePoint == 0x2029 ||
           (codePoint >= 0x202A && codePoint <= 0x202E) || (codePoint >= 0x2066 && codePoint <= 0x2069);
}

bool isContinuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF) {
    return byte >= low && byte <= high;
}

// Length of the valid UTF-8 sequence of two or more bytes at `at`, and its code point; 0 if none.
size_t multiByteSequence(std::string_view text, size_t at, uint32_t& codePoint) {
    auto byte = [&](size_t offset) -> unsigned char {
        return at + offset < text.size() ? static_cast<unsigned char>(text[at + offset]) : 0;
    };
    unsigned char lead = byte(0);
    if (lead >= 0xC2 && lead <= 0xDF && isContinuation(byte(1))) {
        codePoint = (lead & 0x1Fu) << 6 | (byte(1) & 0x3Fu);
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        if (!isContinuation(byte(1), low, high) || !isContinuation(byte(2))) return 0;
        codePoint = (lead & 0x0Fu) << 12 | (byte(1) & 0x3Fu) << 6 | (byte(2) & 0x3Fu);
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        if (!isContinuation(byte(1), low, high) || !isContinuation(byte(2)) || !isContinuation(byte(3)))
            return 0;
        codePoint =
            (lead & 0x07u) << 18 | (byte(1) & 0x3Fu) << 12 | (byte(2) & 0x3Fu) << 6 | (byte(3) & 0x3Fu);
        return 4;
    }
    return 0;
}

}  // namespace

std::string displayEscaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            switch (byte) {
                case '\\': out += "\\\\"; break;
                case '\n': out += "\\n"; break;
                case '\t': out += "\\t"; break;
                case '\r': out += "\\r"; break;
                default:
                    if (byte < 0x20 || byte == 0x7F) {
                        appendByteEscape(out, byte);
                    } else {
                        out += static_cast<char>(byte);
                    }
            }
            ++at;
            continue;
        }
        uint32_t codePoint = 0;
        size_t length = multiByteSequence(text, at, codePoint);
        if (length == 0) {
            appendByteEscape(out, byte);
            ++at;
        } else {
            if (actsOnDisplay(codePoint)) {
                appendCodePointEscape(out, codePoint);
            } else {
                out.append(text.substr(at, length));
            }
            at += length;
        }
    }
    return out;
}

std::string displayEscapedLines(std::string_view text, const std::vector<std::string>& quoted) {
    // Only a quoted value with a line feed escapes differently from the line-by-line rule.
    std::vector<std::string_view> multiLine;
    for (const auto& value : quoted) {
        if (value.find('\n') != std::string::npos) multiLine.push_back(value);
    }
    std::sort(multiLine.begin(), multiLine.end(),
              [](std::string_view a, std::string_view b) { return a.size() > b.size(); });

    std::string out;
    size_t segment = 0;
    auto flush = [&](size_t end) { out += displayEscaped(text.substr(segment, end - segment)); };
    for (size_t at = 0; at < text.size();) {
        auto match = std::find_if(multiLine.begin(), multiLine.end(), [&](std::string_view value) {
            return text.substr(at, value.size()) == value;
        });
        if (match != multiLine.end()) {
            flush(at);
            out += displayEscaped(*match);
            at += match->size();
            segment = at;
        } else if (text[at] == '\n') {
            flush(at);
            out += '\n';
            segment = ++at;
        } else {
            ++at;
        }
    }
    flush(text.size());
    return out;
}

}  // namespace tarnwick
