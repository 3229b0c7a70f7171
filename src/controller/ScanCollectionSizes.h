#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

/// What tells whether a location is still as a scan measured it: its identity and change time.
struct LocationStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t changedSeconds = 0;
    std::int64_t changedNanoseconds = 0;

    bool operator==(const LocationStamp&) const = default;
};

/// The sizes the last scan measured, each kept with the stamps of the locations it walked, read
/// before the walk (so a change during it makes the next scan walk again). In memory only; safe to
/// share between threads.
class LastScanSizes {
public:
    /// The stamps of `paths` now; none when one of them cannot be read.
    [[nodiscard]] static std::optional<std::vector<LocationStamp>> stampsOf(
        const std::vector<std::string>& paths);

    /// The size kept for exactly `paths`, when each still has the stamp it had and none lies inside,
    /// or holds, one of `touched`; none otherwise.
    [[nodiscard]] std::optional<std::int64_t> reusable(const std::vector<std::string>& paths,
                                                       const std::vector<std::string>& touched) const;
    /// Keeps `size` for `paths`, measured with `stamps` read right before.
    void keep(const std::vector<std::string>& paths, std::vector<LocationStamp> stamps, std::int64_t size);

private:
    struct Measured {
        std::vector<LocationStamp> stamps;
        std::int64_t size = 0;
    };
    mutable std::mutex mutex_;
    std::map<std::vector<std::string>, Measured> sizes_;
};

}  // namespace tarnwick
