#pragma once

#include <cstdint>
#include <optional>

#include "docker/DockerRecords.h"
#include "models/LocalModel.h"

namespace tarnwick {

// The times the reports show, in seconds since the epoch, read from the records in one place: a
// record that does not carry a time yet answers none, which the reports show as "unknown".

/// When the model's files were last read or changed.
[[nodiscard]] std::optional<int64_t> modelLastUsed(const LocalModel& model);
/// When Docker says the image was made.
[[nodiscard]] std::optional<int64_t> imageCreated(const DockerImage& image);
/// When Docker says the container was made.
[[nodiscard]] std::optional<int64_t> containerCreated(const DockerContainer& container);

}  // namespace tarnwick
