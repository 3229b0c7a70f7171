#pragma once

#include <map>
#include <memory>
#include <string>

#include "docker/DockerExecutableLocating.h"
#include "docker/DockerRecords.h"
#include "process/CommandExecuting.h"

namespace tarnwick {

/// Reads the Docker inventory through the docker client. For now it reports the client as missing.
class DockerScanner {
public:
    using Environment = std::map<std::string, std::string>;

    DockerScanner(std::shared_ptr<const CommandExecuting> commands,
                  std::shared_ptr<const DockerExecutableLocating> locator)
        : commands_(std::move(commands)), locator_(std::move(locator)) {}

    [[nodiscard]] DockerAvailability scan() const { return DockerAvailability::missingCLI(); }

private:
    std::shared_ptr<const CommandExecuting> commands_;
    std::shared_ptr<const DockerExecutableLocating> locator_;
};

}  // namespace tarnwick
