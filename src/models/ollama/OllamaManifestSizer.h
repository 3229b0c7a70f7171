#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace tarnwick {

/// The size of an Ollama model from its manifest: the config's size plus every layer's size.
class OllamaManifestSizer {
public:
    OllamaManifestSizer() = delete;

    /// Manifests larger than this are not read; a real one is a few kilobytes.
    static constexpr size_t kMaximumManifestBytes = 1 << 20;

    /// Absent when the file is not a readable regular file of at most the maximum size, is not
    /// the expected JSON shape, holds a negative or non-integral size, or the sum overflows.
    [[nodiscard]] static std::optional<int64_t> size(const std::string& path);
    /// The same decision for manifest text already read.
    [[nodiscard]] static std::optional<int64_t> sizeOfManifest(std::string_view text);
    /// The blob files ("sha256-<hex>", as they lie in the store's blobs folder) that manifest text
    /// refers to: the config's digest, then each layer's. A digest of another form names no file and
    /// is left out. None when the text is not an object with a config object and a layers array of
    /// objects, each with a text digest: what it refers to is then unknown.
    [[nodiscard]] static std::optional<std::vector<std::string>> blobNames(std::string_view text);
    /// The blob files of the layers whose media type is the model's weights
    /// ("application/vnd.ollama.image.model"); none when `blobNames` gives none.
    [[nodiscard]] static std::optional<std::vector<std::string>> modelLayerBlobNames(std::string_view text);
    /// Each blob file `blobNames` gives with the size the manifest states for it. None when that
    /// is unknown for any of them (no list of names, a size missing or not a whole number >= 0).
    [[nodiscard]] static std::optional<std::vector<std::pair<std::string, int64_t>>> blobSizes(
        std::string_view text);
    /// The 64-bit integer a JSON value holds: a whole number or a string of decimal digits.
    [[nodiscard]] static std::optional<int64_t> integer(const nlohmann::json* value);
};

/// Parses an optional sign then decimal digits only, into a 64-bit signed integer.
[[nodiscard]] std::optional<int64_t> parseDecimalInteger(std::string_view text);

}  // namespace tarnwick
