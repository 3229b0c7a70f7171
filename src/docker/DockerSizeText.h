#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarnwick {

/// The bytes a size as `docker image ls` prints it stands for: "72.8MB" is 72800000 (decimal
/// units, as Docker counts them; "KiB", "MiB" ... are binary). As exact as the text: Docker rounds
/// to three or four figures. None when the text is not such a size.
[[nodiscard]] std::optional<int64_t> dockerSizeBytes(std::string_view text);

}  // namespace tarnwick
