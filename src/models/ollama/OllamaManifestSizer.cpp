#include "models/ollama/OllamaManifestSizer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/SmallFile.h"

namespace tarnwick {

std::optional<int64_t> parseDecimalInteger(std::string_view text) {
    size_t at = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        at = 1;
    }
    if (at == text.size()) return std::nullopt;
    // Accumulate as a negative number, whose range is one larger than the positive one.
    int64_t value = 0;
    constexpr int64_t kMinimum = std::numeric_limits<int64_t>::min();
    for (; at < text.size(); ++at) {
        char c = text[at];
        if (c < '0' || c > '9') return std::nullopt;
        int digit = c - '0';
        if (value < (kMinimum + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative) return value;
    if (value == kMinimum) return std::nullopt;
    return -value;
}

std::optional<int64_t> OllamaManifestSizer::integer(const nlohmann::json* value) {
    if (value == nullptr) return std::nullopt;
    if (value->is_boolean()) return std::nullopt;
    if (value->is_number_integer() && !value->is_number_unsigned()) return value->get<int64_t>();
    if (value->is_number_unsigned()) {
        auto unsignedValue = value->get<uint64_t>();
        if (unsignedValue > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
        return static_cast<int64_t>(unsignedValue);
    }
    if (value->is_number_float()) {
        double number = value->get<double>();
        // A whole number written with a fraction (12.0) converts; 12.5 and out-of-range values do not.
        if (!std::isfinite(number) || std::trunc(number) != number) return std::nullopt;
        if (number < -9223372036854775808.0 || number >= 9223372036854775808.0) return std::nullopt;
        return static_cast<int64_t>(number);
    }
    if (value->is_string()) return parseDecimalInteger(value->get_ref<const std::string&>());
    return std::nullopt;
}

std::optional<int64_t> OllamaManifestSizer::sizeOfManifest(std::string_view text) {
    nlohmann::json manifest = nlohmann::json::parse(text, nullptr, false);
    if (manifest.is_discarded() || !manifest.is_object()) return std::nullopt;
    auto config = manifest.find("config");
    if (config == manifest.end() || !config->is_object()) return std::nullopt;
    auto configSize = config->find("size");
    auto total = integer(configSize == config->end() ? nullptr : &*configSize);
    if (!total || *total < 0) return std::nullopt;
    auto layers = manifest.find("layers");
    if (layers == manifest.end() || !layers->is_array()) return std::nullopt;
    for (const auto& layer : *layers) {
        if (!layer.is_object()) return std::nullopt;
        auto layerSize = layer.find("size");
        auto size = integer(layerSize == layer.end() ? nullptr : &*layerSize);
        if (!size || *size < 0) return std::nullopt;
        if (*total > std::numeric_limits<int64_t>::max() - *size) return std::nullopt;
        *total += *size;
    }
    return total;
}

namespace {

// Ollama's own rule for a digest that names a blob: "sha256", ":" or "-", 64 hexadecimal digits.
std::optional<std::string> blobName(const nlohmann::json& digest) {
    const std::string& text = digest.get_ref<const std::string&>();
    if (text.size() != 71 || text.compare(0, 6, "sha256") != 0 || (text[6] != ':' && text[6] != '-')) {
        return std::nullopt;
    }
    for (size_t i = 7; i < text.size(); ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    }
    return "sha256-" + text.substr(7);
}

// The digest text of one object, none when it has none.
const nlohmann::json* digestOf(const nlohmann::json& object) {
    if (!object.is_object()) return nullptr;
    auto digest = object.find("digest");
    if (digest == object.end() || !digest->is_string()) return nullptr;
    return &*digest;
}

}  // namespace

std::optional<std::vector<std::string>> OllamaManifestSizer::blobNames(std::string_view text) {
    nlohmann::json manifest = nlohmann::json::parse(text, nullptr, false);
    if (manifest.is_discarded() || !manifest.is_object()) return std::nullopt;
    auto config = manifest.find("config");
    auto layers = manifest.find("layers");
    if (config == manifest.end() || layers == manifest.end() || !layers->is_array()) return std::nullopt;
    std::vector<const nlohmann::json*> digests{digestOf(*config)};
    for (const auto& layer : *layers) digests.push_back(digestOf(layer));
    std::vector<std::string> names;
    for (const nlohmann::json* digest : digests) {
        if (digest == nullptr) return std::nullopt;
        if (auto name = blobName(*digest)) names.push_back(std::move(*name));
    }
    return names;
}

std::optional<std::vector<std::string>> OllamaManifestSizer::modelLayerBlobNames(std::string_view text) {
    if (!blobNames(text)) return std::nullopt;
    nlohmann::json manifest = nlohmann::json::parse(text, nullptr, false);
    const nlohmann::json& layers = manifest["layers"];
    std::vector<std::string> names;
    for (const auto& layer : layers) {
        auto type = layer.find("mediaType");
        if (type == layer.end() || !type->is_string() || *type != "application/vnd.ollama.image.model")
            continue;
        if (auto name = blobName(*digestOf(layer))) names.push_back(std::move(*name));
    }
    return names;
}

std::optional<std::vector<std::pair<std::string, int64_t>>> OllamaManifestSizer::blobSizes(
    std::string_view text) {
    nlohmann::json manifest = nlohmann::json::parse(text, nullptr, false);
    if (manifest.is_discarded() || !manifest.is_object()) return std::nullopt;
    auto config = manifest.find("config");
    auto layers = manifest.find("layers");
    if (config == manifest.end() || layers == manifest.end() || !layers->is_array()) return std::nullopt;
    std::vector<const nlohmann::json*> objects{&*config};
    for (const auto& layer : *layers) objects.push_back(&layer);
    std::vector<std::pair<std::string, int64_t>> blobs;
    for (const nlohmann::json* object : objects) {
        const nlohmann::json* digest = digestOf(*object);
        if (digest == nullptr) return std::nullopt;
        auto sizeField = object->find("size");
        auto size = integer(sizeField == object->end() ? nullptr : &*sizeField);
        if (!size || *size < 0) return std::nullopt;
        if (auto name = blobName(*digest)) blobs.emplace_back(std::move(*name), *size);
    }
    return blobs;
}

std::optional<int64_t> OllamaManifestSizer::size(const std::string& path) {
    auto text = readSmallRegularFile(path, kMaximumManifestBytes);
    if (!text) return std::nullopt;
    return sizeOfManifest(*text);
}

}  // namespace tarnwick
