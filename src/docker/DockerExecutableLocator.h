#pragma once

#include <optional>
#include <string>
#include <vector>

#include "docker/DockerExecutableLocating.h"

namespace tarnwick {

/// Finds the docker client at its fixed install locations (never through the search path), then at
/// any additional candidates, and answers with the candidate's real path, links resolved.
class DockerExecutableLocator : public DockerExecutableLocating {
public:
    explicit DockerExecutableLocator(const std::string& homeDirectory = defaultHome(),
                                     std::vector<std::string> additionalCandidatePaths = {});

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
    std::vector<std::string> candidatePaths_;
};

}  // namespace tarnwick
