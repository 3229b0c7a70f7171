#pragma once

// What the scan reads of Docker's sizes and times, besides the listings.

#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

/// A time as Docker writes it, RFC 3339 ("2023-11-14T22:13:20.123456789Z", "…+01:00"); none for
/// anything else.
[[nodiscard]] std::optional<time_t> parseDockerTime(std::string_view text);

/// One image as `docker image inspect` states it: its exact size and when it was created.
struct ImageFacts {
    int64_t sizeBytes = 0;
    std::optional<time_t> created;

    bool operator==(const ImageFacts&) const = default;
};

/// The arguments after the connection's that ask for `ImageFacts` of `ids`, one line each.
[[nodiscard]] std::vector<std::string> imageFactsArguments(const std::vector<std::string>& ids);
/// The image ID to its facts, for each line of that answer that can be read.
[[nodiscard]] std::map<std::string, ImageFacts> readImageFacts(const std::string& text);

/// The arguments after the connection's that ask the disk-usage summary (`docker system df -v`),
/// which alone says how much of each image other images share.
[[nodiscard]] std::vector<std::string> diskUsageArguments();
/// The image ID to the bytes it shares with other images, as that summary rounds them ("3MB"); an
/// image whose figure cannot be read is left out.
[[nodiscard]] std::map<std::string, int64_t> readSharedSizes(const std::string& text);

/// A byte count for display, "≈" before it when it was worked out from Docker's rounded text.
[[nodiscard]] std::string dockerSizeText(int64_t bytes, bool exact);

}  // namespace tarnwick
