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

}  // namespace tarnwick
