#include "docker/DockerRecords.h"

namespace tarnwick {

std::string rawValue(DockerImageUsage usage) {
    switch (usage) {
        case DockerImageUsage::unused: return "unused";
        case DockerImageUsage::inUse: return "inUse";
        case DockerImageUsage::unknown: return "unknown";
    }
    return "unknown";
}

std::optional<DockerImageUsage> dockerImageUsageFromRawValue(const std::string& text) {
    if (text == "unused") return DockerImageUsage::unused;
    if (text == "inUse") return DockerImageUsage::inUse;
    if (text == "unknown") return DockerImageUsage::unknown;
    return std::nullopt;
}

}  // namespace tarnwick
