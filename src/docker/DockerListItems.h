#pragma once

#include <string>
#include <vector>

#include "docker/DockerRecords.h"
#include "platform/Text.h"

namespace tarnwick {

/// A container as the lists show it.
struct DockerContainer {
    std::string id;
    std::string name;
    std::string image;
    std::string status;
    DockerConnection connection;

    /// `status` contains "Up" or "running".
    [[nodiscard]] bool isRunning() const {
        return status.find("Up") != std::string::npos || status.find("running") != std::string::npos;
    }

    bool operator==(const DockerContainer&) const = default;
};

/// An image as the lists show it.
struct DockerImage {
    std::string imageID;
    std::vector<std::string> tags;
    std::string size;
    DockerImageUsage usage = DockerImageUsage::unknown;
    DockerConnection connection;

    /// The ID without "sha256:", cut to 12 characters.
    [[nodiscard]] std::string shortID() const {
        std::string id = imageID.rfind("sha256:", 0) == 0 ? imageID.substr(7) : imageID;
        return id.substr(0, 12);
    }
    /// The tags joined with ", ", or "Untagged image".
    [[nodiscard]] std::string displayName() const {
        return tags.empty() ? "Untagged image" : joinStrings(tags, ", ");
    }

    bool operator==(const DockerImage&) const = default;
};

}  // namespace tarnwick
