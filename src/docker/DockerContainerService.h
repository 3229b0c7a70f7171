#pragma once

#include <memory>
#include <string>

#include "docker/DockerRecords.h"
#include "process/CommandExecuting.h"

namespace tarnwick {

struct DockerContainerResult {
    bool succeeded = false;
    std::string message;

    bool operator==(const DockerContainerResult&) const = default;
};

/// Stops and removes containers by ID through the docker client, on the connection each was
/// found on; removal stops a running container first and never forces.
class DockerContainerService {
public:
    static constexpr double kContainerTimeout = 30.0;

    explicit DockerContainerService(std::shared_ptr<const CommandExecuting> commands)
        : commands_(std::move(commands)) {}

    [[nodiscard]] DockerContainerResult stop(const DockerContainer& container,
                                             const std::string& executable) const;
    [[nodiscard]] DockerContainerResult remove(const DockerContainer& container,
                                               const std::string& executable) const;

private:
    [[nodiscard]] CommandResult run(const DockerContainer& container, const std::string& executable,
                                    const std::string& verb) const;

    std::shared_ptr<const CommandExecuting> commands_;
};

}  // namespace tarnwick
