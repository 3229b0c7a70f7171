#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "models/LocalModel.h"
#include "models/ReclaimScan.h"
#include "models/ollama/OllamaStores.h"
#include "platform/UserLocations.h"

namespace tarnwick {

class WorkGroup;

/// Finds model weights: Ollama manifests in the user's and the service's store, HuggingFace hub
/// repositories (models and datasets), LM Studio GGUF files. Only reads the filesystem, never
/// follows a link inside a store, and reports no errors.
class ModelDiscovery {
public:
    using PathExpander = LocationExpander;
    using Logger = std::function<void(const std::string&)>;

    /// The registry whose "library" namespace `ollama list` shows without a prefix.
    static constexpr const char* kOllamaDefaultRegistry = "registry.ollama.ai";
    static constexpr const char* kLMStudioRoots[] = {"~/.cache/lm-studio/models", "~/.lmstudio/models"};
    /// LM Studio's settings, the current one first; each may name a downloads folder of its own.
    static constexpr const char* kLMStudioSettings[] = {"~/.lmstudio/settings.json",
                                                        "~/.cache/lm-studio/settings.json"};
    static constexpr size_t kMaximumSettingsBytes = 1 << 20;

    /// This process's locations and the search path its children get.
    ModelDiscovery(PathExpander expandPath, Logger log);
    /// `locations` name the stores; `expandPath` must agree with them on the home.
    ModelDiscovery(PathExpander expandPath, Logger log, UserLocations locations,
                   std::vector<std::string> searchPath);

    /// What a store's `find` looks with: the expander, the log, the user's locations, the
    /// children's search path.
    [[nodiscard]] const PathExpander& expandPath() const { return expandPath_; }
    void log(const std::string& line) const { log_(line); }
    [[nodiscard]] const UserLocations& locations() const { return locations_; }
    [[nodiscard]] const std::vector<std::string>& searchPath() const { return searchPath_; }

    /// Every registered store's models (see `modelStores`), in its order, hub models not sized yet.
    [[nodiscard]] std::vector<LocalModel> findModels() const;
    /// One model per manifest of each store, named as `ollama list` names it, sized from it.
    [[nodiscard]] std::vector<LocalModel> scanOllamaModels() const;
    /// One entry per "models--" folder of the hub cache, named org/model, and per "datasets--"
    /// folder, named org/name; sized by walking it.
    [[nodiscard]] std::vector<LocalModel> scanHuggingFaceModels() const;
    /// The same models, not sized yet (0 bytes).
    [[nodiscard]] std::vector<LocalModel> listHuggingFaceModels() const;
    /// Sizes every hub model of `models` by walking its folder, each a task of `group` from the
    /// start; `models` must stay in place, unread, until the group was waited on.
    static void sizeFolderModels(std::vector<LocalModel>& models, WorkGroup& group);
    /// The same, but a hub model whose folder `measured` holds a size for (the reclaim look walks
    /// the hub's repositories and measures them as it goes) takes that size without a second walk.
    static void sizeFolderModels(std::vector<LocalModel>& models,
                                 const std::map<std::string, int64_t>& measured, WorkGroup& group);
    /// Every ".gguf" file below both roots and LM Studio's configured downloads folder, each
    /// folder once, in that order.
    [[nodiscard]] std::vector<LocalModel> scanLMStudioModels() const;
    /// The stores the three scans look in, each resolved and once; `hashLMStudio` and the digest
    /// cache (in the tool's cache folder) for the duplicate search.
    [[nodiscard]] ReclaimStores reclaimStores(bool hashLMStudio) const;
    /// The ".gguf" files below `folder`, depth first in listing order, links skipped; names are
    /// paths with every occurrence of `rootFolder` + "/" removed.
    [[nodiscard]] static std::vector<LocalModel> scanGGUFRecursively(const std::string& folder,
                                                                     const std::string& rootFolder);

    /// "org/model" for a hub folder "models--org--model".
    [[nodiscard]] static std::string huggingFaceName(const std::string& folderName);
    /// "org/name" for a hub folder "datasets--org--name".
    [[nodiscard]] static std::string huggingFaceDatasetName(const std::string& folderName);
    /// The name `ollama list` gives the manifest <host>/<namespace>/<model>/<tag>.
    [[nodiscard]] static std::string ollamaName(const std::string& host, const std::string& space,
                                                const std::string& model, const std::string& tag);

private:
    /// Both roots and the configured downloads folder, resolved, each once.
    [[nodiscard]] std::vector<std::string> lmStudioRoots() const;

    PathExpander expandPath_;
    Logger log_;
    UserLocations locations_;
    std::vector<std::string> searchPath_;
};

}  // namespace tarnwick
