#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "docker/DockerConnection.h"

namespace tarnwick {

enum class DockerImageUsage { unused, inUse, unknown };

/// "unused", "inUse" or "unknown".
[[nodiscard]] std::string rawValue(DockerImageUsage usage);
[[nodiscard]] std::optional<DockerImageUsage> dockerImageUsageFromRawValue(const std::string& text);

/// One container as read from the inventory.
struct DockerRecord {
    std::string id;
    std::string name;
    std::string image;
    std::string status;
    DockerConnection connection;

    bool operator==(const DockerRecord&) const = default;
};

/// One image as read from the inventory.
struct DockerImageRecord {
    std::string imageID;
    std::vector<std::string> tags;
    std::string size;
    DockerImageUsage usage = DockerImageUsage::unknown;
    DockerConnection connection;

    bool operator==(const DockerImageRecord&) const = default;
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
        std::vector<DockerRecord> containers;
        std::vector<DockerImageRecord> images;
        std::optional<std::string> imageWarning;
        bool operator==(const Available&) const = default;
    };

    std::variant<MissingCLI, DaemonUnavailable, Available> value;

    [[nodiscard]] static DockerAvailability missingCLI() { return {MissingCLI{}}; }
    [[nodiscard]] static DockerAvailability daemonUnavailable(std::string message) {
        return {DaemonUnavailable{std::move(message)}};
    }
    [[nodiscard]] static DockerAvailability available(DockerConnection connection,
                                                      std::vector<DockerRecord> containers,
                                                      std::vector<DockerImageRecord> images,
                                                      std::optional<std::string> imageWarning) {
        return {Available{std::move(connection), std::move(containers), std::move(images), std::move(imageWarning)}};
    }

    bool operator==(const DockerAvailability&) const = default;
};

}  // namespace tarnwick
