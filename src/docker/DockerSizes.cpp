#include "docker/DockerSizes.h"

#include <charconv>
#include <nlohmann/json.hpp>
#include <sstream>

#include "docker/DockerIdentifiers.h"
#include "docker/DockerSizeText.h"
#include "platform/ByteCount.h"
#include "platform/Text.h"

namespace tarnwick {

namespace {

// The digits at `at`, exactly `count` of them.
std::optional<int> digits(std::string_view text, size_t at, size_t count) {
    if (at + count > text.size()) return std::nullopt;
    int value = 0;
    auto [end, error] = std::from_chars(text.data() + at, text.data() + at + count, value);
    if (error != std::errc() || end != text.data() + at + count) return std::nullopt;
    return value;
}

}  // namespace

std::optional<time_t> parseDockerTime(std::string_view text) {
    auto year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    auto hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second || text[4] != '-' || text[7] != '-' ||
        (text[10] != 'T' && text[10] != 't') || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    size_t at = 19;
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    }
    long offset = 0;
    if (at < text.size() && (text[at] == 'Z' || text[at] == 'z')) {
        ++at;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        auto hours = digits(text, at + 1, 2), minutes = digits(text, at + 4, 2);
        if (!hours || !minutes || at + 3 >= text.size() || text[at + 3] != ':') return std::nullopt;
        offset = (text[at] == '-' ? -1 : 1) * (*hours * 3600L + *minutes * 60L);
        at += 6;
    } else {
        return std::nullopt;
    }
    if (at != text.size() || *month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour > 23 ||
        *minute > 59 || *second > 60)
        return std::nullopt;
    struct tm fields {};
    fields.tm_year = *year - 1900;
    fields.tm_mon = *month - 1;
    fields.tm_mday = *day;
    fields.tm_hour = *hour;
    fields.tm_min = *minute;
    fields.tm_sec = *second;
    return timegm(&fields) - offset;
}

std::vector<std::string> imageFactsArguments(const std::vector<std::string>& ids) {
    std::vector<std::string> arguments{"image", "inspect", "--format", "{{.Id}} {{.Size}} {{.Created}}"};
    arguments.insert(arguments.end(), ids.begin(), ids.end());
    return arguments;
}

std::map<std::string, ImageFacts> readImageFacts(const std::string& text) {
    std::map<std::string, ImageFacts> facts;
    for (const auto& line : nonemptyLines(text)) {
        std::istringstream fields(line);
        std::string id, size, created;
        if (!(fields >> id >> size >> created) || !isFullImageID(id)) continue;
        int64_t bytes = 0;
        auto [end, error] = std::from_chars(size.data(), size.data() + size.size(), bytes);
        if (error != std::errc() || end != size.data() + size.size() || bytes < 0) continue;
        facts[id] = {bytes, parseDockerTime(created)};
    }
    return facts;
}

std::vector<std::string> diskUsageArguments() { return {"system", "df", "-v", "--format", "{{json .}}"}; }

std::map<std::string, int64_t> readSharedSizes(const std::string& text) {
    std::map<std::string, int64_t> shared;
    nlohmann::json usage = nlohmann::json::parse(text, nullptr, false);
    if (usage.is_discarded() || !usage.is_object()) return shared;
    auto images = usage.find("Images");
    if (images == usage.end() || !images->is_array()) return shared;
    for (const auto& image : *images) {
        if (!image.is_object()) continue;
        auto id = image.find("ID");
        auto size = image.find("SharedSize");
        if (id == image.end() || !id->is_string() || size == image.end() || !size->is_string()) continue;
        const auto& name = id->get_ref<const std::string&>();
        if (!isFullImageID(name)) continue;
        if (auto bytes = dockerSizeBytes(size->get_ref<const std::string&>())) shared[name] = *bytes;
    }
    return shared;
}

std::string dockerSizeText(int64_t bytes, bool exact) { return (exact ? "" : "≈") + formatByteCount(bytes); }

}  // namespace tarnwick
