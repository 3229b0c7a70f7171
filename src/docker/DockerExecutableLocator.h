#pragma once

#include <optional>
#include <string>
#include <vector>

#include "docker/DockerExecutableLocating.h"

namespace tarnwick {

/// Finds the docker client at its fixed install locations, never through the search path.
/// For now it finds nothing; the inventory scan that needs it does not exist yet.
class DockerExecutableLocator : public DockerExecutableLocating {
public:
    DockerExecutableLocator() = default;
    [[nodiscard]] std::optional<std::string> locate() const override { return std::nullopt; }
};

}  // namespace tarnwick
