#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "docker/DockerConnection.h"
#include "platform/Text.h"

namespace tarnwick {

enum class DockerImageUsage { unused, inUse, unknown };

/// "unused", "inUse" or "unknown".
[[nodiscard]] std::string rawValue(DockerImageUsage usage);

/// One container as the inventory read it and the lists show it, with the connection it came from.
struct DockerContainer {
    std::string id;
    std::string name;
    std::string image;
    std::string status;
    DockerConnection connection;
    /// The bytes it wrote on top of its image (what removing it frees), exact, as `docker inspect
    /// --size` states it; none when Docker did not say.
    std::optional<int64_t> sizeBytes;

    /// `status` contains "Up" or "running".
    [[nodiscard]] bool isRunning() const {
        return status.find("Up") != std::string::npos || status.find("running") != std::string::npos;
    }

    bool operator==(const DockerContainer&) const = default;
};

/// One image as the inventory read it and the lists show it, with the connection it came from.
struct DockerImage {
    std::string imageID;
    std::vector<std::string> tags;
    std::string size;
    DockerImageUsage usage = DockerImageUsage::unknown;
    DockerConnection connection;
    /// Its whole size, exact, from `docker image inspect`; none when Docker did not say.
    std::optional<int64_t> sizeBytes;
    /// What of it other images share, and what is its alone: what removing it frees. None when
    /// unknown.
    std::optional<int64_t> sharedBytes;
    std::optional<int64_t> uniqueBytes;
    /// False when a figure was worked out from Docker's rounded text (the shared size).
    bool sizeExact = true;
    /// When it was built, as Docker states it: the only time Docker keeps of an image, so its last use.
    std::optional<time_t> created;

    /// The ID without "sha256:", cut to 12 characters.
    [[nodiscard]] std::string shortID() const {
        std::string id = imageID.rfind("sha256:", 0) == 0 ? imageID.substr(7) : imageID;
        return id.substr(0, 12);
    }
    /// What removing it frees, "≈" before it when worked out from rounded text; Docker's own size
    /// text when that is unknown.
    [[nodiscard]] std::string uniqueSizeText() const;
    /// The tags joined with ", ", or "Untagged image".
    [[nodiscard]] std::string displayName() const {
        return tags.empty() ? "Untagged image" : joinStrings(tags, ", ");
    }

    bool operator==(const DockerImage&) const = default;
};

/// The outcome of one Docker scan.
struct DockerAvailability {
    struct MissingCLI {
        bool operator==(const MissingCLI&) const = default;
    };
    struct DaemonUnavailable {
        std::string message;
        bool operator==(const DaemonUnavailable&) const = default;
    };
    struct Available {
        DockerConnection connection;
        std::vector<DockerContainer> containers;
        std::vector<DockerImage> images;
        std::optional<std::string> imageWarning;
        /// Said beside the connection when the environment names two (a context and a host).
        std::optional<std::string> connectionNote;
        bool operator==(const Available&) const = default;
    };

    std::variant<MissingCLI, DaemonUnavailable, Available> value;

    [[nodiscard]] static DockerAvailability missingCLI() { return {MissingCLI{}}; }
    [[nodiscard]] static DockerAvailability daemonUnavailable(std::string message) {
        return {DaemonUnavailable{std::move(message)}};
    }
    [[nodiscard]] static DockerAvailability available(DockerConnection connection,
                                                      std::vector<DockerContainer> containers,
                                                      std::vector<DockerImage> images,
                                                      std::optional<std::string> imageWarning) {
        return {Available{std::move(connection), std::move(containers), std::move(images),
                          std::move(imageWarning)}};
    }

    bool operator==(const DockerAvailability&) const = default;
};

}  // namespace tarnwick
