#include "platform/FolderSize.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "platform/FolderWalk.h"
#include "platform/PathText.h"
#include "platform/WorkPool.h"

namespace tarnwick {

// What a disk-usage walk has counted already: the files with several links, by device and inode.
class SeenInodes {
public:
    // True the first time a file is met.
    bool first(const struct stat& info) {
        if (S_ISDIR(info.st_mode) || info.st_nlink < 2) return true;
        std::lock_guard lock(mutex_);
        return seen_.insert({info.st_dev, info.st_ino}).second;
    }

private:
    std::mutex mutex_;
    std::set<std::pair<dev_t, ino_t>> seen_;
};

namespace {

// A total that the walk's threads add to, each mostly on a counter of its own.
class SpreadTotal {
public:
    void add(int64_t bytes) {
        static thread_local const size_t slot =
            std::hash<std::thread::id>{}(std::this_thread::get_id()) % kSlots;
        slots_[slot].value.fetch_add(bytes, std::memory_order_relaxed);
    }
    [[nodiscard]] int64_t sum() const {
        int64_t total = 0;
        for (const auto& slot : slots_) total += slot.value.load(std::memory_order_relaxed);
        return total;
    }

private:
    static constexpr size_t kSlots = 32;
    struct alignas(64) Slot {
        std::atomic<int64_t> value{0};
    };
    std::array<Slot, kSlots> slots_;
};

struct SizeOutcome {
    int64_t bytes = 0;
    size_t listed = 0;
};

// Apparent sizes, every link counted, without `inodes`; allocated sizes, each file once, with it.
// Links add nothing; what cannot be read adds nothing; running out of memory gives 0.
SizeOutcome sizeBelow(const std::string& path, WorkPool* pool, const std::function<void(int)>& afterListing,
                      SeenInodes* inodes = nullptr) {
    FolderWalkOptions options;
    options.statEntries = true;
    options.filter = [](const DirectoryEntry& entry) { return entry.type != DT_LNK; };
    options.pool = pool;
    options.afterListing = afterListing;
    SpreadTotal total;
    auto outcome = walkFolder(path, options, [&](const WalkEntry& entry) {
        const struct stat& info = *entry.status;
        if (S_ISLNK(info.st_mode)) return true;
        if (inodes == nullptr) {
            total.add(info.st_size);
        } else if (inodes->first(info)) {
            total.add(static_cast<int64_t>(info.st_blocks) * 512);
        }
        return true;
    });
    if (!outcome.opened || outcome.aborted) return {};
    return {total.sum(), outcome.listed};
}

}  // namespace

int64_t getFolderSize(const std::string& path, WorkPool* pool, const std::function<void(int)>& afterListing) {
    try {
        return sizeBelow(path, pool, afterListing).bytes;
    } catch (...) {
        return 0;
    }
}

int64_t getDiskUsage(const std::vector<std::string>& paths, WorkPool* pool, std::uint64_t* entries) {
    if (entries != nullptr) *entries = 0;
    try {
        SeenInodes inodes;
        std::vector<std::string> roots;
        for (const auto& path : paths) {
            bool covered = std::any_of(paths.begin(), paths.end(), [&](const std::string& other) {
                return other != path && isSameOrInside(path, other);
            });
            if (!covered && std::find(roots.begin(), roots.end(), path) == roots.end()) roots.push_back(path);
        }
        int64_t total = 0;
        for (const auto& root : roots) {
            struct stat info;
            if (lstat(root.c_str(), &info) != 0 || !inodes.first(info)) continue;
            total += static_cast<int64_t>(info.st_blocks) * 512;
            if (entries != nullptr) ++*entries;
            if (!S_ISDIR(info.st_mode)) continue;
            SizeOutcome below = sizeBelow(root, pool, {}, &inodes);
            total += below.bytes;
            if (entries != nullptr) *entries += below.listed;
        }
        return total;
    } catch (...) {
        return 0;
    }
}

int64_t getFolderSize(const std::string& path, bool parallel, const std::function<void(int)>& afterListing) {
    return getFolderSize(path, parallel ? &WorkPool::shared() : nullptr, afterListing);
}

int64_t getFolderSize(const std::string& path) { return getFolderSize(path, true, {}); }

int64_t getFolderSizeSequentially(const std::string& path) { return getFolderSize(path, false, {}); }

}  // namespace tarnwick
