#pragma once

#include <optional>
#include <string_view>

namespace tarnwick {

/// The places local model weights are found in.
enum class ModelStoreKind {
    ollama,
    huggingFace,
    lmStudio,
    llamaCpp,
    gpt4All,
    jan,
    torchHub,
    whisper,
    xetCache
};

inline constexpr ModelStoreKind kModelStoreKinds[] = {
    ModelStoreKind::ollama,   ModelStoreKind::huggingFace, ModelStoreKind::lmStudio,
    ModelStoreKind::llamaCpp, ModelStoreKind::gpt4All,     ModelStoreKind::jan,
    ModelStoreKind::torchHub, ModelStoreKind::whisper,     ModelStoreKind::xetCache};

/// The source texts a model shows (the window's column, the JSON "source").
inline constexpr const char* kOllamaSource = "Ollama";
inline constexpr const char* kHuggingFaceSource = "HuggingFace / vLLM";
inline constexpr const char* kHuggingFaceDatasetSource = "HuggingFace dataset";
inline constexpr const char* kLMStudioSource = "LM Studio (GGUF)";
inline constexpr const char* kLlamaCppSource = "llama.cpp cache";
inline constexpr const char* kGpt4AllSource = "GPT4All";
inline constexpr const char* kJanSource = "Jan";
inline constexpr const char* kTorchHubSource = "PyTorch hub";
inline constexpr const char* kWhisperSource = "Whisper";

/// The store whose models show `source`, exactly as discovery writes it; none for any other text,
/// so an unknown source is never taken for a store with special removal rules.
[[nodiscard]] constexpr std::optional<ModelStoreKind> modelStoreOfSource(std::string_view source) {
    if (source == kOllamaSource) return ModelStoreKind::ollama;
    if (source == kHuggingFaceSource || source == kHuggingFaceDatasetSource)
        return ModelStoreKind::huggingFace;
    if (source == kLMStudioSource) return ModelStoreKind::lmStudio;
    if (source == kLlamaCppSource) return ModelStoreKind::llamaCpp;
    if (source == kGpt4AllSource) return ModelStoreKind::gpt4All;
    if (source == kJanSource) return ModelStoreKind::jan;
    if (source == kTorchHubSource) return ModelStoreKind::torchHub;
    if (source == kWhisperSource) return ModelStoreKind::whisper;
    return std::nullopt;
}

/// The store's stable code, as documents and the command line name it: "ollama", "huggingface", ....
[[nodiscard]] constexpr const char* modelStoreCode(ModelStoreKind store) {
    switch (store) {
        case ModelStoreKind::ollama: return "ollama";
        case ModelStoreKind::huggingFace: return "huggingface";
        case ModelStoreKind::lmStudio: return "lmstudio";
        case ModelStoreKind::llamaCpp: return "llamacpp";
        case ModelStoreKind::gpt4All: return "gpt4all";
        case ModelStoreKind::jan: return "jan";
        case ModelStoreKind::torchHub: return "torchhub";
        case ModelStoreKind::whisper: return "whisper";
        case ModelStoreKind::xetCache: return "xetcache";
    }
    return "";
}

/// The store's short name, as the duplicate search names a copy's store: "Ollama", "HuggingFace",
/// "LM Studio", ....
[[nodiscard]] constexpr const char* modelStoreName(ModelStoreKind store) {
    switch (store) {
        case ModelStoreKind::ollama: return "Ollama";
        case ModelStoreKind::huggingFace: return "HuggingFace";
        case ModelStoreKind::lmStudio: return "LM Studio";
        case ModelStoreKind::llamaCpp: return "llama.cpp";
        case ModelStoreKind::gpt4All: return "GPT4All";
        case ModelStoreKind::jan: return "Jan";
        case ModelStoreKind::torchHub: return "PyTorch hub";
        case ModelStoreKind::whisper: return "Whisper";
        case ModelStoreKind::xetCache: return "HuggingFace Xet cache";
    }
    return "";
}

}  // namespace tarnwick
