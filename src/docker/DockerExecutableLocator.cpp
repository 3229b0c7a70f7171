#include "docker/DockerExecutableLocator.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform/HomeDirectory.h"
#include "platform/SystemRoot.h"

namespace tarnwick {

namespace {

bool isExecutableFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> resolved(const std::string& path) {
    char buffer[PATH_MAX];
    if (realpath(path.c_str(), buffer) == nullptr) return std::nullopt;
    return std::string(buffer);
}

}  // namespace

std::string DockerExecutableLocator::defaultHome() { return homeDirectory(); }

DockerExecutableLocator::DockerExecutableLocator(const std::string& home, std::vector<std::string> additional)
    : candidatePaths_{underSystemRoot("/usr/local/bin/docker"), underSystemRoot("/opt/homebrew/bin/docker"),
                      home + "/.local/bin/docker", home + "/.docker/bin/docker",
                      underSystemRoot("/Applications/Docker.app/Contents/Resources/bin/docker")} {
    candidatePaths_.insert(candidatePaths_.end(), additional.begin(), additional.end());
}

DockerExecutableLocator DockerExecutableLocator::fromCandidates(std::vector<std::string> candidates) {
    return DockerExecutableLocator(ExactCandidates{}, std::move(candidates));
}

std::optional<std::string> DockerExecutableLocator::locate() const {
    for (const auto& candidate : candidatePaths_) {
        if (!isExecutableFile(candidate)) continue;
        auto real = resolved(candidate);
        if (real && isExecutableFile(*real)) return real;
    }
    return std::nullopt;
}

}  // namespace tarnwick
