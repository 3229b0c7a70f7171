#include "docker/DockerImageRemovalService.h"

#include "docker/DockerIdentifiers.h"

namespace tarnwick {

std::optional<std::string> DockerImageRemovalService::refusal(const DockerImage& image) {
    const std::string& id = image.imageID;
    if (!isFullImageID(id)) return "The selected Docker image ID is invalid; it was not removed.";
    if (image.usage == DockerImageUsage::inUse)
        return "Image " + id + " is used by a container; it was not removed.";
    if (image.usage == DockerImageUsage::unknown)
        return "Image " + id + " has unknown container usage; it was not removed.";
    return std::nullopt;
}

DockerImageRemovalResult DockerImageRemovalService::remove(const DockerImage& image,
                                                           const std::string& executablePath) const {
    if (auto refused = refusal(image)) return {false, *refused};
    const std::string& id = image.imageID;
    std::vector<std::string> arguments = image.connection.arguments;
    arguments.insert(arguments.end(), {"image", "rm", "--", id});
    auto run = commands_->run(executablePath, arguments, kRemovalTimeout);
    if (run.succeeded()) return {true, "Removed Docker image " + id + "."};
    return {false, "Docker refused to remove " + id + ": " + run.diagnostic()};
}

}  // namespace tarnwick
