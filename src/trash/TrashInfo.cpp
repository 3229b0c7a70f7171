#include "trash/TrashInfo.h"
#include "platform/Text.h"

#include <cstdio>
#include <ctime>

namespace tarnwick {

namespace {

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '/';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string_view trimmed(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    return line;
}

}  // namespace

std::string percentEncodedPath(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        if (isUnreserved(byte)) {
            text += c;
        } else {
            text += '%';
            text += kHex[byte >> 4];
            text += kHex[byte & 0xF];
        }
    }
    return text;
}

std::optional<std::string> percentDecoded(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            bytes += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        int high = hexValue(text[i + 1]);
        int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return bytes;
}

std::string trashDeletionDate(std::time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    char text[32];
    if (std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local) == 0) return {};
    return text;
}

std::optional<std::time_t> parsedDeletionDate(const std::string& date) {
    std::tm local{};
    char extra = 0;
    if (date.size() != 19 ||
        std::sscanf(date.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &local.tm_year, &local.tm_mon, &local.tm_mday,
                    &local.tm_hour, &local.tm_min, &local.tm_sec, &extra) != 6) {
        return std::nullopt;
    }
    local.tm_year -= 1900;
    local.tm_mon -= 1;
    local.tm_isdst = -1;
    std::time_t time = std::mktime(&local);
    if (time == static_cast<std::time_t>(-1)) return std::nullopt;
    return time;
}

std::string trashInfoText(const TrashInfo& info) {
    return std::string("[Trash Info]\nPath=")
        .append(percentEncodedPath(info.path))
        .append("\nDeletionDate=")
        .append(info.deletionDate)
        .append("\n");
}

std::optional<TrashInfo> parseTrashInfo(std::string_view text) {
    bool inGroup = false;
    bool seenGroup = false;
    std::optional<std::string> path;
    std::string date;
    for (const auto& whole : splitLines(text)) {
        std::string_view line = trimmed(whole);
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            if (seenGroup && inGroup) break;  // only the first [Trash Info] group counts
            inGroup = line == "[Trash Info]";
            seenGroup |= inGroup;
            continue;
        }
        if (!inGroup) continue;
        size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        std::string_view key = trimmed(line.substr(0, equals));
        std::string_view value = trimmed(line.substr(equals + 1));
        if (key == "Path" && !path) {
            path = percentDecoded(value);
            if (!path || path->empty()) return std::nullopt;
        } else if (key == "DeletionDate" && date.empty()) {
            date = std::string(value);
        }
    }
    if (!path) return std::nullopt;
    return TrashInfo{*path, date};
}

}  // namespace tarnwick
