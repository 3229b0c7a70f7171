#pragma once

#include <optional>
#include <string>

namespace tarnwick {

/// Finds a usable docker client.
class DockerExecutableLocating {
public:
    virtual ~DockerExecutableLocating() = default;
    /// The absolute path of a usable docker executable, or none.
    [[nodiscard]] virtual std::optional<std::string> locate() const = 0;
};

}  // namespace tarnwick
