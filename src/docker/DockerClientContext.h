#pragma once

#include <optional>
#include <string>

namespace tarnwick {

/// The context a docker client uses when neither a flag nor DOCKER_CONTEXT or DOCKER_HOST names
/// one, read the way every client since 20.10 reads it (older ones have no `context show`).
struct ConfiguredDockerContext {
    /// `currentContext` of the client's config file; "default" when the file or the key is absent.
    std::optional<std::string> name;
    /// Why there is no name: the file cannot be read, is no JSON object, or names no text.
    std::string problem;

    bool operator==(const ConfiguredDockerContext&) const = default;
};

/// The client's config folder: `dockerConfig` (the value of DOCKER_CONFIG) when not empty, else
/// `home`/.docker.
[[nodiscard]] std::string dockerConfigFolder(const std::optional<std::string>& dockerConfig,
                                             const std::string& home);

/// The context that `configFolder`/config.json selects.
[[nodiscard]] ConfiguredDockerContext configuredDockerContext(const std::string& configFolder);

}  // namespace tarnwick
