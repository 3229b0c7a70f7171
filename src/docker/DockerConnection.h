#pragma once

#include <string>
#include <vector>

#include "platform/Hash.h"

namespace tarnwick {

/// The global docker options that select one engine, and the name shown for it.
struct DockerConnection {
    /// "--context" NAME or "--host" ADDRESS, placed before every subcommand.
    std::vector<std::string> arguments;
    /// The context name, or "DOCKER_HOST override".
    std::string displayName;

    bool operator==(const DockerConnection&) const = default;
};

}  // namespace tarnwick

template <>
struct std::hash<tarnwick::DockerConnection> {
    std::size_t operator()(const tarnwick::DockerConnection& connection) const {
        std::size_t seed = 0;
        tarnwick::hashCombine(seed, connection.arguments);
        tarnwick::hashCombine(seed, connection.displayName);
        return seed;
    }
};
