#pragma once

#include <optional>
#include <string>
#include <vector>

#include "models/ollama/OllamaStores.h"

namespace tarnwick {

/// What removing one Ollama model takes, decided once for both the plan and the run.
struct OllamaRemoval {
    /// Why blobs stay that the model refers to, besides those other models use.
    enum class BlobsKept { none, noStore, unreadableManifest, unknownUse };

    /// `ollama rm` runs first (it removes the blobs itself); otherwise the files go directly.
    bool throughOllama = false;
    /// The store the manifest lies in: <store>/manifests/<host>/<namespace>/<model>/<tag>.
    std::optional<std::string> store;
    /// The blobs no other manifest of the store refers to, each once, in the manifest's order.
    std::vector<std::string> unusedBlobs;
    /// The blobs that stay because other models use them, with those models' names.
    struct SharedBlob {
        std::string path;
        std::vector<std::string> usedBy;
    };
    std::vector<SharedBlob> sharedBlobs;
    BlobsKept kept = BlobsKept::none;
    /// For `unknownUse`: what could not be read.
    std::vector<std::string> unknown;
};

/// The store a manifest lies in: <store>/manifests/<host>/<namespace>/<model>/<tag>; none when
/// the path is not laid out so.
[[nodiscard]] std::optional<std::string> ollamaStoreHoldingManifest(const std::string& manifest);

/// Decides how the model whose manifest is `manifest` goes, reading but changing nothing: a blob
/// goes only when every other manifest of the stores sharing its blobs folder is known not to
/// need it. `movesToTrash` keeps `ollama rm`, which cannot be undone, out of it.
[[nodiscard]] OllamaRemoval decideOllamaRemoval(const std::string& manifest, const OllamaStores& stores,
                                                bool movesToTrash);

}  // namespace tarnwick
