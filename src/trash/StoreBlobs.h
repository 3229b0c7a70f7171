#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tarnwick {

/// The Ollama store a blob file belongs to: "STORE/blobs/sha256-<64 hex>" gives STORE; none for
/// any other path.
[[nodiscard]] std::optional<std::string> ollamaStoreOfBlob(const std::string& path);
/// The Ollama store a manifest belongs to: "STORE/manifests/..." gives STORE; none otherwise.
[[nodiscard]] std::optional<std::string> ollamaStoreOfManifest(const std::string& path);

/// The blob paths ("STORE/blobs/sha256-...") that the manifest file at `path` names; none when it
/// cannot be read or is not a manifest.
[[nodiscard]] std::optional<std::vector<std::string>> blobsNamedBy(const std::string& path);

/// The blobs the manifests of each Ollama store name, read as the stores are now, each store once.
class StoreBlobUse {
public:
    /// Why the blob at `path` must stay (a manifest in its store names it, or a manifest there
    /// cannot be read), or none: no manifest of its store names it, or it is no blob of a store.
    [[nodiscard]] std::optional<std::string> reasonToKeep(const std::string& path);

private:
    struct Named {
        std::set<std::string> blobs;
        /// A manifest that could not be read: every blob of the store counts as named.
        std::optional<std::string> unreadable;
    };
    std::map<std::string, Named> stores_;
};

}  // namespace tarnwick
