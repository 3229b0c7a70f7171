#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/AppInfo.h"
#include "docker/DockerRecords.h"
#include "models/LocalModel.h"
#include "models/ReclaimFinding.h"

namespace tarnwick {

/// One part of the space bar: what it is, the tab that lists it, and its bytes.
struct SpacePart {
    std::string title;
    /// "apps", "models" or "containers".
    std::string tab;
    std::int64_t bytes = 0;

    bool operator==(const SpacePart&) const = default;
};

/// The space a scan found, split by kind: the installed applications, each model store, the Docker
/// images and what the stores hold that nothing uses. The first three are what their tabs' totals
/// count; "Reclaimable" holds the findings outside every listed model (a finding inside one, such
/// as an old revision in a hub folder, is already in its store's part), so nothing counts twice
/// and the parts add up to the total. A kind with nothing found has no part.
class SpaceBreakdown {
public:
    SpaceBreakdown(const std::vector<AppInfo>& apps, const std::vector<LocalModel>& models,
                   const std::vector<DockerImage>& images, const ReclaimReport& reclaimable);

    [[nodiscard]] const std::vector<SpacePart>& parts() const { return parts_; }
    [[nodiscard]] std::int64_t totalBytes() const { return total_; }

private:
    void add(std::string title, std::string tab, std::int64_t bytes);

    std::vector<SpacePart> parts_;
    std::int64_t total_ = 0;
};

/// An image's bytes as the window counts them: Docker's exact figure, else its size text read.
[[nodiscard]] std::int64_t imageBytes(const DockerImage& image);

}  // namespace tarnwick
