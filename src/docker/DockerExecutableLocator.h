#pragma once

#include <optional>
#include <string>
#include <vector>

#include "docker/DockerExecutableLocating.h"

namespace tarnwick {

/// Finds the docker client at its fixed install locations (macOS ones, then Linux ones), then at
/// any additional candidates, then in each folder of the search path, and answers with the first
/// usable candidate's real path, links resolved. System folders are looked up under the system
/// root; folders inside the home are not.
class DockerExecutableLocator : public DockerExecutableLocating {
public:
    /// `searchPath` defaults to this user's executable search path (platform/UserLocations.h).
    explicit DockerExecutableLocator(const std::string& homeDirectory = defaultHome(),
                                     std::vector<std::string> additionalCandidatePaths = {},
                                     const std::vector<std::string>& searchPath = defaultSearchPath());

    /// A locator that tries exactly `candidates`, in order (for tests that must not depend on
    /// what this machine has at the fixed locations).
    [[nodiscard]] static DockerExecutableLocator fromCandidates(std::vector<std::string> candidates);

    [[nodiscard]] std::optional<std::string> locate() const override;
    [[nodiscard]] const std::vector<std::string>& candidatePaths() const { return candidatePaths_; }

private:
    struct ExactCandidates {};
    DockerExecutableLocator(ExactCandidates, std::vector<std::string> candidates)
        : candidatePaths_(std::move(candidates)) {}
    static std::string defaultHome();
    static const std::vector<std::string>& defaultSearchPath();
    std::vector<std::string> candidatePaths_;
};

}  // namespace tarnwick
