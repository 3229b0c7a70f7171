#include "controller/ScanCollectionSizes.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/PathText.h"

namespace tarnwick {

std::optional<std::vector<LocationStamp>> LastScanSizes::stampsOf(const std::vector<std::string>& paths) {
    std::vector<LocationStamp> stamps;
    for (const auto& path : paths) {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0) return std::nullopt;
        stamps.push_back({static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                          static_cast<std::int64_t>(info.st_ctim.tv_sec),
                          static_cast<std::int64_t>(info.st_ctim.tv_nsec)});
    }
    return stamps;
}

std::optional<std::int64_t> LastScanSizes::reusable(const std::vector<std::string>& paths,
                                                    const std::vector<std::string>& touched) const {
    for (const auto& path : paths) {
        bool near = std::any_of(touched.begin(), touched.end(), [&](const std::string& changed) {
            return isSameOrInside(path, changed) || isSameOrInside(changed, path);
        });
        if (near) return std::nullopt;
    }
    Measured kept;
    {
        std::lock_guard lock(mutex_);
        auto found = sizes_.find(paths);
        if (found == sizes_.end()) return std::nullopt;
        kept = found->second;
    }
    auto now = stampsOf(paths);
    if (!now || *now != kept.stamps) return std::nullopt;
    return kept.size;
}

void LastScanSizes::keep(const std::vector<std::string>& paths, std::vector<LocationStamp> stamps,
                         std::int64_t size) {
    std::lock_guard lock(mutex_);
    sizes_[paths] = {std::move(stamps), size};
}

}  // namespace tarnwick
