#pragma once

#include <functional>
#include <string>
#include <vector>

#include "models/LocalModel.h"

namespace tarnwick {

/// Finds model weights in the user's home directory: Ollama manifests, HuggingFace hub folders and
/// LM Studio GGUF files. Only reads the filesystem; reports no errors.
class ModelDiscovery {
public:
    using PathExpander = std::function<std::string(const std::string&)>;
    using Logger = std::function<void(const std::string&)>;

    static constexpr const char* kOllamaSource = "Ollama";
    static constexpr const char* kHuggingFaceSource = "HuggingFace / vLLM";
    static constexpr const char* kLMStudioSource = "LM Studio (GGUF)";
    /// The folder of the default registry's "library" namespace.
    static constexpr const char* kOllamaRoot = "~/.ollama/models/manifests/registry.ollama.ai/library";
    static constexpr const char* kHuggingFaceRoot = "~/.cache/huggingface/hub";
    static constexpr const char* kLMStudioRoots[] = {"~/.cache/lm-studio/models", "~/.lmstudio/models"};

    ModelDiscovery(PathExpander expandPath, Logger log) : expandPath_(std::move(expandPath)), log_(std::move(log)) {}

    /// One model per tag file below each model folder, named model:tag, sized from its manifest.
    [[nodiscard]] std::vector<LocalModel> scanOllamaModels() const;
    /// One model per "models--" folder, named org/model, sized by walking it.
    [[nodiscard]] std::vector<LocalModel> scanHuggingFaceModels() const;
    /// Every ".gguf" file below both roots, first root first.
    [[nodiscard]] std::vector<LocalModel> scanLMStudioModels() const;
    /// The ".gguf" files below `folder`, depth first in listing order, links skipped; names are
    /// paths with every occurrence of `rootFolder` + "/" removed.
    [[nodiscard]] static std::vector<LocalModel> scanGGUFRecursively(const std::string& folder,
                                                                     const std::string& rootFolder);

    /// "org/model" for a hub folder "models--org--model".
    [[nodiscard]] static std::string huggingFaceName(const std::string& folderName);

private:
    PathExpander expandPath_;
    Logger log_;
};

}  // namespace tarnwick
