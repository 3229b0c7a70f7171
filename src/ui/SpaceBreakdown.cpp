#include "ui/SpaceBreakdown.h"

#include <algorithm>

#include "platform/PathText.h"
#include "platform/QuantityText.h"

namespace tarnwick {

std::int64_t imageBytes(const DockerImage& image) {
    if (image.sizeBytes && *image.sizeBytes >= 0) return *image.sizeBytes;
    return std::max<std::int64_t>(0, parseByteSize(image.size).value_or(0));
}

SpaceBreakdown::SpaceBreakdown(const std::vector<AppInfo>& apps, const std::vector<LocalModel>& models,
                               const std::vector<DockerImage>& images, const ReclaimReport& reclaimable) {
    std::int64_t appBytes = 0;
    for (const auto& app : apps) {
        if (app.isDetected) appBytes += std::max<std::int64_t>(0, app.sizeBytes.value_or(0));
    }
    add("Applications", "apps", appBytes);
    // One part per store, in the order the list first shows it.
    std::vector<std::pair<std::string, std::int64_t>> stores;
    for (const auto& model : models) {
        auto known = std::find_if(stores.begin(), stores.end(),
                                  [&](const auto& store) { return store.first == model.source; });
        if (known == stores.end()) known = stores.insert(stores.end(), {model.source, 0});
        known->second += std::max<std::int64_t>(0, model.sizeBytes);
    }
    for (auto& [source, bytes] : stores) add(source, "models", bytes);
    std::int64_t dockerBytes = 0;
    for (const auto& image : images) dockerBytes += imageBytes(image);
    add("Docker images", "containers", dockerBytes);
    std::int64_t outside = 0;
    for (const auto& finding : reclaimable.findings) {
        bool inModel = std::any_of(finding.paths.begin(), finding.paths.end(), [&](const std::string& path) {
            return std::any_of(models.begin(), models.end(), [&](const LocalModel& model) {
                return !model.path.empty() && isSameOrInside(path, model.path);
            });
        });
        if (!inModel) outside += std::max<std::int64_t>(0, finding.sizeBytes);
    }
    add("Reclaimable", "models", outside);
}

void SpaceBreakdown::add(std::string title, std::string tab, std::int64_t bytes) {
    if (bytes <= 0) return;
    parts_.push_back({std::move(title), std::move(tab), bytes});
    total_ += bytes;
}

}  // namespace tarnwick
