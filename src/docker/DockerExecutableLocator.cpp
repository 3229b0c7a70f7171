#include "docker/DockerExecutableLocator.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "platform/HomeDirectory.h"
#include "platform/PathText.h"
#include "platform/SystemRoot.h"
#include "platform/UserLocations.h"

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

bool isInside(const std::string& path, const std::string& folder) {
    return !folder.empty() && folder != "/" && path != folder && isSameOrInside(path, folder);
}

}  // namespace

std::string DockerExecutableLocator::defaultHome() { return homeDirectory(); }

const std::vector<std::string>& DockerExecutableLocator::defaultSearchPath() {
    return UserLocations::current().executableSearchPath;
}

DockerExecutableLocator::DockerExecutableLocator(const std::string& home, std::vector<std::string> additional,
                                                 const std::vector<std::string>& searchPath)
    : candidatePaths_{underSystemRoot("/usr/local/bin/docker"),
                      underSystemRoot("/opt/homebrew/bin/docker"),
                      home + "/.local/bin/docker",
                      home + "/.docker/bin/docker",
                      underSystemRoot("/Applications/Docker.app/Contents/Resources/bin/docker"),
                      underSystemRoot("/usr/bin/docker"),
                      underSystemRoot("/snap/bin/docker"),
                      home + "/bin/docker"} {
    candidatePaths_.insert(candidatePaths_.end(), additional.begin(), additional.end());
    for (const auto& folder : searchPath) {
        std::string candidate = folder + "/docker";
        if (!isInside(candidate, home)) candidate = underSystemRoot(candidate);
        // The search path repeats the fixed folders; each place is tried once, at its first turn.
        if (std::find(candidatePaths_.begin(), candidatePaths_.end(), candidate) == candidatePaths_.end()) {
            candidatePaths_.push_back(std::move(candidate));
        }
    }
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
