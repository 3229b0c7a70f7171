#pragma once

#include <memory>
#include <optional>
#include <string>

#include "docker/DockerRecords.h"
#include "process/CommandExecuting.h"

namespace tarnwick {

struct DockerImageRemovalResult {
    bool succeeded = false;
    std::string message;

    bool operator==(const DockerImageRemovalResult&) const = default;
};

/// Removes one image by its exact full ID, only when the scan found no container using it; never
/// forces.
class DockerImageRemovalService {
public:
    static constexpr double kRemovalTimeout = 45.0;

    explicit DockerImageRemovalService(std::shared_ptr<const CommandExecuting> commands)
        : commands_(std::move(commands)) {}

    [[nodiscard]] DockerImageRemovalResult remove(const DockerImage& image,
                                                  const std::string& executablePath) const;

    /// Why `remove` refuses `image` without asking Docker (an invalid ID, a container using it, or
    /// usage the scan could not tell), in the words of its result; none when it would ask.
    [[nodiscard]] static std::optional<std::string> refusal(const DockerImage& image);

private:
    std::shared_ptr<const CommandExecuting> commands_;
};

}  // namespace tarnwick
