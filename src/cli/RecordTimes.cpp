#include "cli/RecordTimes.h"

namespace tarnwick {

// The records carry no times yet; each answer becomes the record's field once it has one.

std::optional<int64_t> modelLastUsed(const LocalModel& /*model*/) { return std::nullopt; }

std::optional<int64_t> imageCreated(const DockerImage& /*image*/) { return std::nullopt; }

std::optional<int64_t> containerCreated(const DockerContainer& /*container*/) { return std::nullopt; }

}  // namespace tarnwick
