#pragma once

#include <cstddef>
#include <string_view>

namespace tarnwick {

/// The four folders of a manifest's path below `manifests`: host/namespace/model/tag.
enum class OllamaNameLevel { host, namespaceName, model, tag };

/// Whether Ollama would write `text` as that part of a manifest's path: 1 to 80 characters (350 for
/// a host), the first a letter, digit or "_", the rest also "-", "." (not in a namespace) or ":"
/// (a host's port only).
[[nodiscard]] bool isOllamaName(OllamaNameLevel level, std::string_view text);

/// The level the manifests folder holds at `depth` (0 for the host); only below 4.
[[nodiscard]] OllamaNameLevel ollamaNameLevelAt(size_t depth);

}  // namespace tarnwick
