#pragma once

#include <optional>
#include <string_view>

namespace tarnwick {

/// The places local model weights are found in.
enum class ModelStoreKind { ollama, huggingFace, lmStudio };

/// The source texts a model shows (the window's column, the JSON "source").
inline constexpr const char* kOllamaSource = "Ollama";
inline constexpr const char* kHuggingFaceSource = "HuggingFace / vLLM";
inline constexpr const char* kHuggingFaceDatasetSource = "HuggingFace dataset";
inline constexpr const char* kLMStudioSource = "LM Studio (GGUF)";

/// The store whose models show `source`, exactly as discovery writes it; none for any other text,
/// so an unknown source is never taken for a store with special removal rules.
[[nodiscard]] constexpr std::optional<ModelStoreKind> modelStoreOfSource(std::string_view source) {
    if (source == kOllamaSource) return ModelStoreKind::ollama;
    if (source == kHuggingFaceSource || source == kHuggingFaceDatasetSource)
        return ModelStoreKind::huggingFace;
    if (source == kLMStudioSource) return ModelStoreKind::lmStudio;
    return std::nullopt;
}

/// The store's short name, as the duplicate search names a copy's store: "Ollama", "HuggingFace",
/// "LM Studio".
[[nodiscard]] constexpr const char* modelStoreName(ModelStoreKind store) {
    switch (store) {
        case ModelStoreKind::ollama: return "Ollama";
        case ModelStoreKind::huggingFace: return "HuggingFace";
        case ModelStoreKind::lmStudio: return "LM Studio";
    }
    return "";
}

}  // namespace tarnwick
