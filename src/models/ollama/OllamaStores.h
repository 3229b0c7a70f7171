#pragma once

#include <string>
#include <vector>

#include "models/StoreFolders.h"
#include "platform/UserLocations.h"

namespace tarnwick {

/// One manifest of an Ollama store.
struct OllamaManifest {
    /// As `ollama list` shows it: "llama3:latest" in the default registry's "library",
    /// "user/model:tag" in its other namespaces, "host/namespace/model:tag" elsewhere.
    std::string name;
    std::string path;

    bool operator==(const OllamaManifest&) const = default;
};

/// The manifests of a store's manifests folder, laid out as <host>/<namespace>/<model>/<tag>, in
/// listing order. No link is followed, the folder itself included. `hidden`, when given, receives
/// what may keep manifests from the walk, one text each: a folder that could not be listed
/// ("path: reason"), a link where a folder or a manifest could be, an entry at another depth or of
/// another type than Ollama lays out, a name Ollama would not write (its manifests still listed).
[[nodiscard]] std::vector<OllamaManifest> listOllamaManifests(const std::string& manifestsFolder,
                                                              std::vector<std::string>* hidden = nullptr);

/// Where Ollama keeps models for this user, each store resolved once (a store moved to another
/// disk and linked back is used where it lies), and what decides how one of its models goes.
struct OllamaStores {
    /// The Linux service's store, under the system root.
    static constexpr const char* kServiceStore = "/usr/share/ollama/.ollama/models";

    /// The user's store ($OLLAMA_MODELS or ~/.ollama/models), resolved; empty when it does not exist.
    std::string userStore;
    /// The service's store, resolved; empty when it does not exist or is the user's own.
    std::string serviceStore;
    /// OLLAMA_HOST is set: `ollama` would ask a server whose store is not known here.
    bool otherServerNamed = false;
    /// An executable `ollama` lies on the search path that children get.
    bool programFound = false;

    /// Whether `ollama rm` is the way to remove the model whose manifest is `manifestPath`: only
    /// for the user's own store, with no other server named and the program there. Any other
    /// manifest is removed directly, with the blobs nothing else in its store refers to.
    [[nodiscard]] bool removesThroughOllama(const std::string& manifestPath) const;

    /// The stores for `locations`, with `expandPath` for the home-relative and system locations
    /// and `searchPath` the folders `/usr/bin/env` looks in for `ollama`.
    [[nodiscard]] static OllamaStores locate(const LocationExpander& expandPath,
                                             const UserLocations& locations,
                                             const std::vector<std::string>& searchPath);
    /// This process's: its locations, `expandLocation` with them, and the children's search path.
    [[nodiscard]] static OllamaStores current();

    bool operator==(const OllamaStores&) const = default;
};

}  // namespace tarnwick
