#include "models/FolderSize.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/CoreCount.h"
#include "platform/DirectoryEntries.h"
#include "platform/FolderChain.h"
#include "platform/MountIdentity.h"
#include "platform/UniqueFd.h"

namespace tarnwick {

namespace {

constexpr int kOpenFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr size_t kChunkSize = kWalkChunkEntries;
constexpr size_t kParallelThreshold = kWalkParallelThreshold;
// Each queued folder and each shared listing holds one descriptor: these bound the pool's share.
constexpr size_t kMaxQueuedFolders = 64;
constexpr size_t kMaxSharedListings = 64;

// A listed folder whose entries several tasks examine, chunk by chunk; counted while it lives.
struct SharedListing {
    explicit SharedListing(std::atomic<size_t>& live) : live(live) { ++live; }
    ~SharedListing() { --live; }
    SharedListing(const SharedListing&) = delete;
    SharedListing& operator=(const SharedListing&) = delete;

    std::atomic<size_t>& live;
    UniqueFd fd;
    std::vector<DirectoryEntry> entries;
};

// Either an open folder still to list, or one chunk of a listing.
struct Task {
    UniqueFd folder;
    std::shared_ptr<const SharedListing> listing;
    size_t begin = 0, end = 0;
};

// A folder on a walking thread's chain: the subfolders it still has to enter.
struct Subfolders {
    std::vector<std::string> names;
    size_t next = 0;
};

class SizeWalk {
public:
    SizeWalk(bool parallel, const std::function<void(int)>& afterListing)
        : parallel_(parallel), afterListing_(afterListing) {}

    int64_t run(const std::string& path) {
        // Only what lies below the root is refused for being a link; the root itself may be one.
        UniqueFd root(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!root.valid()) return 0;
        std::optional<MountIdentity> mount = mountIdentityAt(root.get(), "");
        if (!mount) return 0;
        mount_ = *mount;
        push(Task{std::move(root), nullptr, 0, 0});
        work();
        for (auto& thread : threads_) thread.join();
        return failed_ ? 0 : total_;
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
            total += info.st_size;
        }
        return total;
    }

    // Lists an open folder and sizes its entries, or hands them to the pool in chunks: the thread
    // then goes on at once to share out what else it holds.
    int64_t listAndSize(const UniqueFd& folder, std::vector<std::string>& subfolders) {
        std::vector<DirectoryEntry> entries;
        (void)readDirectoryEntries(folder.get(), entries);  // what could be read still counts
        if (afterListing_) afterListing_(folder.get());
        noteSeen(entries.size());
        if (shouldSplit(entries.size())) {
            auto shared = std::make_shared<SharedListing>(liveListings_);
            shared->fd.reset(fcntl(folder.get(), F_DUPFD_CLOEXEC, 0));
            if (shared->fd.valid()) {
                shared->entries = std::move(entries);
                pushChunks(shared);
                return 0;
            }
        }
        return sizeEntries(folder.get(), entries, 0, entries.size(), subfolders);
    }

    // Walks one task depth first, keeping a bounded chain of open ancestors.
    int64_t runTask(Task task) {
        int64_t total = 0;
        std::vector<std::string> subfolders;
        UniqueFd start;
        if (task.listing) {
            const SharedListing& listing = *task.listing;
            total += sizeEntries(listing.fd.get(), listing.entries, task.begin, task.end, subfolders);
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

    // Takes tasks until none is pending anywhere; the caller and each helper run this.
    void work() {
        int64_t mine = 0;
        std::unique_lock lock(mutex_);
        while (true) {
            changed_.wait(lock, [&] { return !tasks_.empty() || pending_ == 0; });
            if (tasks_.empty()) break;
            Task task = std::move(tasks_.back());
            tasks_.pop_back();
            if (!task.listing) --queuedFolders_;
            lock.unlock();
            try {
                mine += runTask(std::move(task));
            } catch (...) {  // out of memory: the size cannot be determined
                failed_ = true;
            }
            lock.lock();
            if (--pending_ == 0) changed_.notify_all();
        }
        total_ += mine;
    }

    void push(Task task) {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
            ++queuedFolders_;
            ++pending_;
        }
        changed_.notify_one();
    }

    void pushChunks(const std::shared_ptr<const SharedListing>& listing) {
        size_t size = listing->entries.size();
        {
            std::lock_guard lock(mutex_);
            for (size_t begin = 0; begin < size; begin += kChunkSize) {
                tasks_.push_back(Task{UniqueFd(), listing, begin, std::min(begin + kChunkSize, size)});
                ++pending_;
            }
        }
        changed_.notify_all();
    }

    // Queues a subfolder for whichever thread is free first; false when enough are queued.
    bool offerToPool(UniqueFd& folder) {
        if (queuedFolders_ >= kMaxQueuedFolders || !haveHelpers()) return false;
        push(Task{std::move(folder), nullptr, 0, 0});
        return true;
    }

    bool shouldSplit(size_t entries) {
        return entries > kChunkSize && liveListings_ < kMaxSharedListings && haveHelpers();
    }

    // Until helpers start only the calling thread walks, so these need no lock.
    void noteSeen(size_t entries) {
        if (!helpersStarted_) seen_ += entries;
    }

    // Helpers start once the tree proves large and there is work to share: a deep chain alone has none.
    bool haveHelpers() {
        if (!parallel_) return false;
        if (!helpersStarted_) {
            if (seen_ < kParallelThreshold) return false;
            startHelpers();
        }
        return helpers_ > 0;
    }

    void startHelpers() {
        helpersStarted_ = true;
        unsigned wanted = walkPoolSize() - 1;
        try {
            threads_.reserve(wanted);
            for (unsigned i = 0; i < wanted; ++i) {
                threads_.emplace_back([this] { work(); });
                ++helpers_;
            }
        } catch (...) {
            // No more threads (EAGAIN under a process limit): the walk goes on with those it has.
        }
    }

    bool parallel_;
    const std::function<void(int)>& afterListing_;
    MountIdentity mount_;
    std::atomic<size_t> queuedFolders_ = 0;
    std::atomic<size_t> liveListings_ = 0;  // outlives the tasks that hold listings
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Task> tasks_;
    size_t pending_ = 0;
    int64_t total_ = 0;
    std::atomic<unsigned> helpers_ = 0;
    std::atomic<bool> failed_ = false;
    size_t seen_ = 0;
    bool helpersStarted_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace

int64_t getFolderSize(const std::string& path, bool parallel, const std::function<void(int)>& afterListing) {
    try {
        return SizeWalk(parallel, afterListing).run(path);
    } catch (...) {
        return 0;
    }
}

int64_t getFolderSize(const std::string& path) { return getFolderSize(path, true, {}); }

int64_t getFolderSizeSequentially(const std::string& path) { return getFolderSize(path, false, {}); }

}  // namespace tarnwick
