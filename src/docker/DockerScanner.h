#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "docker/DockerExecutableLocating.h"
#include "docker/DockerRecords.h"
#include "process/CommandExecuting.h"

namespace tarnwick {

/// Reads the Docker inventory through the docker client: connection, containers, images and which
/// images a container uses. Every line the client prints is checked before any of it is used.
class DockerScanner {
public:
    using Environment = std::map<std::string, std::string>;

    DockerScanner(std::shared_ptr<const CommandExecuting> commands,
                  std::shared_ptr<const DockerExecutableLocating> locator,
                  Environment environment = processEnvironment());

    /// Runs up to five commands one after another; never fails, the outcome says why.
    [[nodiscard]] DockerAvailability scan() const;

    /// What brings an unavailable connection back, in the words of the platform, ending in a space.
    [[nodiscard]] static std::string startHint();

    /// The current process's environment.
    [[nodiscard]] static Environment processEnvironment();

private:
    std::shared_ptr<const CommandExecuting> commands_;
    std::shared_ptr<const DockerExecutableLocating> locator_;
    Environment environment_;
};

}  // namespace tarnwick
