#include "docker/DockerIdentifiers.h"

namespace tarnwick {

bool isFullContainerID(std::string_view text) {
    if (text.size() != 64) return false;
    for (char c : text) {
        bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return false;
    }
    return true;
}

bool isFullImageID(std::string_view text) {
    constexpr std::string_view kPrefix = "sha256:";
    return text.substr(0, kPrefix.size()) == kPrefix && isFullContainerID(text.substr(kPrefix.size()));
}

}  // namespace tarnwick
