#include "platform/FolderSize.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/DirectoryEntries.h"
#include "platform/FolderChain.h"
#include "platform/MountIdentity.h"
#include "platform/OpenFolderFlags.h"
#include "platform/PathText.h"
#include "platform/UniqueFd.h"
#include "platform/WalkChunks.h"
#include "platform/WorkPool.h"

namespace tarnwick {

namespace {

constexpr size_t kParallelThreshold = kWalkParallelThreshold;
// Tasks at once on one listing's chunks: looking entries up does not lock the folder.
constexpr size_t kMaxRunnersPerListing = 16;
// Each queued folder and each shared listing holds one descriptor: these bound the pool's share.
constexpr size_t kMaxQueuedFolders = 64;
constexpr size_t kMaxSharedListings = 64;

// A listed folder whose entries several tasks examine, chunk by chunk; counted while it lives.
struct SharedListing {
    SharedListing(std::atomic<size_t>& live, UniqueFd folder, std::vector<DirectoryEntry> listed)
        : live(live), fd(std::move(folder)), entries(std::move(listed)), cursor(entries.size()) {
        ++live;
    }
    ~SharedListing() { --live; }
    SharedListing(const SharedListing&) = delete;
    SharedListing& operator=(const SharedListing&) = delete;

    std::atomic<size_t>& live;
    UniqueFd fd;
    std::vector<DirectoryEntry> entries;
    ChunkCursor cursor;
};

// Either an open folder still to list, or a share of a listing's chunks.
struct Task {
    UniqueFd folder;
    std::shared_ptr<SharedListing> listing;
};

// A folder on a walking thread's chain: the subfolders it still has to enter.
struct Subfolders {
    std::vector<std::string> names;
    size_t next = 0;
};

}  // namespace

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

class SizeWalk {
public:
    // Apparent sizes, every link counted, without `inodes`; allocated sizes, each file once, with it.
    SizeWalk(WorkPool* pool, const std::function<void(int)>& afterListing, SeenInodes* inodes = nullptr)
        : pool_(pool), afterListing_(afterListing), inodes_(inodes) {}

    // What `info` adds to the total.
    int64_t bytesOf(const struct stat& info) const {
        if (inodes_ == nullptr) return info.st_size;
        return inodes_->first(info) ? static_cast<int64_t>(info.st_blocks) * 512 : 0;
    }

    /// The entries listed so far (every entry below the root once, folders included).
    [[nodiscard]] size_t entriesListed() const { return seen_; }

    int64_t run(const std::string& path) {
        // Only what lies below the root is refused for being a link; the root itself may be one.
        UniqueFd root(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!root.valid()) return 0;
        std::optional<MountIdentity> mount = mountIdentityAt(root.get(), "");
        if (!mount) return 0;
        mount_ = *mount;
        std::optional<WorkGroup> group;
        if (pool_ != nullptr) group.emplace(*pool_);
        group_ = group ? &*group : nullptr;
        execute(Task{std::move(root), nullptr});
        if (group) group->wait();
        return failed_ ? 0 : total_.load();
    }

private:
    // Whether a subfolder lies on the root's mount; only then is it counted and entered.
    bool onRootMount(int fd, const std::string& name, const struct stat& info) const {
        if (info.st_dev != mount_.device) return false;
        if (mount_.mountId == 0) return true;
        std::optional<MountIdentity> inner = mountIdentityAt(fd, name.c_str());
        return inner && !isOtherMount(mount_, *inner);
    }

    int64_t sizeEntries(int fd, const std::vector<DirectoryEntry>& entries, size_t begin, size_t end,
                        std::vector<std::string>& subfolders) const {
        int64_t total = 0;
        struct stat info;
        for (size_t i = begin; i < end; ++i) {
            const DirectoryEntry& entry = entries[i];
            if (entry.type == DT_LNK) continue;
            // Gone since the listing, or unreadable: adds nothing.
            if (fstatat(fd, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (S_ISLNK(info.st_mode)) continue;
            if (S_ISDIR(info.st_mode)) {
                if (!onRootMount(fd, entry.name, info)) continue;
                subfolders.push_back(entry.name);
            }
            total += bytesOf(info);
        }
        return total;
    }

    // Lists an open folder and sizes its entries, or hands them to the pool in chunks: the thread
    // then goes on at once to share out what else it holds.
    int64_t listAndSize(const UniqueFd& folder, std::vector<std::string>& subfolders) {
        std::vector<DirectoryEntry> entries;
        (void)readDirectoryEntries(folder.get(), entries);  // what could be read still counts
        if (afterListing_) afterListing_(folder.get());
        seen_ += entries.size();
        if (shouldSplit(entries.size())) {
            UniqueFd copy(fcntl(folder.get(), F_DUPFD_CLOEXEC, 0));
            if (copy.valid()) {
                submitChunks(
                    std::make_shared<SharedListing>(liveListings_, std::move(copy), std::move(entries)));
                return 0;
            }
        }
        return sizeEntries(folder.get(), entries, 0, entries.size(), subfolders);
    }

    // Walks one task depth first, keeping a bounded chain of open ancestors.
    int64_t walk(Task task) {
        int64_t total = 0;
        std::vector<std::string> subfolders;
        UniqueFd start;
        if (task.listing) {
            SharedListing& listing = *task.listing;
            size_t begin = 0, end = 0;
            while (listing.cursor.take(begin, end))
                total += sizeEntries(listing.fd.get(), listing.entries, begin, end, subfolders);
            if (subfolders.empty()) return total;
            start.reset(fcntl(listing.fd.get(), F_DUPFD_CLOEXEC, 0));
            task.listing.reset();
        } else {
            start = std::move(task.folder);
            total += listAndSize(start, subfolders);
            if (subfolders.empty()) return total;
        }
        FolderChain<Subfolders> chain;
        if (!chain.enter(std::move(start), Subfolders{std::move(subfolders), 0})) return total;
        while (!chain.empty()) {
            Subfolders& here = chain.current();
            if (here.next == here.names.size()) {
                chain.leave();
                continue;
            }
            const std::string& name = here.names[here.next++];
            bool siblingsLeft = here.next < here.names.size();
            // Gone, or swapped for a link or a file, since it was sized: not entered.
            UniqueFd child(openat(chain.currentFd(), name.c_str(), kOpenFolder));
            if (!child.valid()) continue;
            if (siblingsLeft && offerToPool(child)) continue;
            std::vector<std::string> found;
            total += listAndSize(child, found);
            if (!found.empty()) chain.enter(std::move(child), Subfolders{std::move(found), 0});
        }
        return total;
    }

    void execute(Task task) noexcept {
        try {
            total_ += walk(std::move(task));
        } catch (...) {  // out of memory: the size cannot be determined
            failed_ = true;
        }
    }

    void submit(Task task) {
        auto held = std::make_shared<Task>(std::move(task));
        group_->submit([this, held] { execute(std::move(*held)); });
    }

    void submitChunks(const std::shared_ptr<SharedListing>& listing) {
        size_t runners = ChunkCursor::runners(listing->entries.size(), 0, kMaxRunnersPerListing);
        for (size_t i = 0; i < runners; ++i) submit(Task{UniqueFd(), listing});
    }

    // Queues a subfolder for whichever thread is free first; false when enough are queued.
    bool offerToPool(UniqueFd& folder) {
        if (!sharing() || queuedFolders_ >= kMaxQueuedFolders) return false;
        ++queuedFolders_;
        auto held = std::make_shared<Task>(Task{std::move(folder), nullptr});
        group_->submit([this, held] {
            --queuedFolders_;
            execute(std::move(*held));
        });
        return true;
    }

    bool shouldSplit(size_t entries) const {
        return entries > kWalkChunkEntries && sharing() && liveListings_ < kMaxSharedListings;
    }

    // Small trees stay on the calling thread; once the walk has seen enough it shares with the pool.
    bool sharing() const { return group_ != nullptr && seen_ >= kParallelThreshold; }

    WorkPool* pool_;
    WorkGroup* group_ = nullptr;
    const std::function<void(int)>& afterListing_;
    SeenInodes* inodes_;
    MountIdentity mount_;
    std::atomic<size_t> queuedFolders_ = 0;
    std::atomic<size_t> liveListings_ = 0;  // outlives the tasks that hold listings
    std::atomic<size_t> seen_ = 0;
    std::atomic<int64_t> total_ = 0;
    std::atomic<bool> failed_ = false;
};

}  // namespace

int64_t getFolderSize(const std::string& path, WorkPool* pool, const std::function<void(int)>& afterListing) {
    try {
        return SizeWalk(pool, afterListing).run(path);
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
            const std::function<void(int)> noHook;  // the walk holds it by reference
            SizeWalk walk(pool, noHook, &inodes);
            total += walk.run(root);
            if (entries != nullptr) *entries += walk.entriesListed();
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
