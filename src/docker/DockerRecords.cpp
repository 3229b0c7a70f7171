#include "docker/DockerRecords.h"

#include "docker/DockerSizes.h"

namespace tarnwick {

std::string rawValue(DockerImageUsage usage) {
    switch (usage) {
        case DockerImageUsage::unused: return "unused";
        case DockerImageUsage::inUse: return "inUse";
        case DockerImageUsage::unknown: return "unknown";
    }
    return "unknown";
}

std::string DockerImage::uniqueSizeText() const {
    return uniqueBytes ? dockerSizeText(*uniqueBytes, sizeExact) : size;
}

}  // namespace tarnwick
