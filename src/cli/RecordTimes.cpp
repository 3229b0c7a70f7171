#include "cli/RecordTimes.h"

namespace tarnwick {

std::optional<int64_t> modelLastUsed(const LocalModel& model) { return model.lastUsed; }

std::optional<int64_t> imageCreated(const DockerImage& image) { return image.created; }

// The container listing gives no creation time.
std::optional<int64_t> containerCreated(const DockerContainer& /*container*/) { return std::nullopt; }

}  // namespace tarnwick
