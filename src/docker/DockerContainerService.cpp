#include "docker/DockerContainerService.h"

namespace tarnwick {

CommandResult DockerContainerService::run(const DockerContainer& container, const std::string& executable,
                                          const std::string& verb) const {
    std::vector<std::string> arguments = container.connection.arguments;
    arguments.insert(arguments.end(), {"container", verb, container.id});
    return commands_->run(executable, arguments, kContainerTimeout);
}

DockerContainerResult DockerContainerService::stop(const DockerContainer& container,
                                                   const std::string& executable) const {
    auto stopped = run(container, executable, "stop");
    if (!stopped.succeeded())
        return {false, "Could not stop " + container.name + ": " + stopped.diagnostic()};
    return {true, "Stopped " + container.name + "."};
}

DockerContainerResult DockerContainerService::remove(const DockerContainer& container,
                                                     const std::string& executable) const {
    if (container.isRunning()) {
        auto stopped = stop(container, executable);
        if (!stopped.succeeded) return stopped;
    }
    auto removed = run(container, executable, "rm");
    if (!removed.succeeded())
        return {false, "Could not remove " + container.name + ": " + removed.diagnostic()};
    return {true, "Removed " + container.name + "."};
}

}  // namespace tarnwick
