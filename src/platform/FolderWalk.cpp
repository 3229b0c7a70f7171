#include "platform/FolderWalk.h"

#include <dirent.h>
#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/FolderChain.h"
#include "platform/MountIdentity.h"
#include "platform/OpenFolderFlags.h"
#include "platform/UniqueFd.h"
#include "platform/WalkChunks.h"
#include "platform/WorkPool.h"

namespace tarnwick {

namespace {

// Tasks at once on one listing's chunks: looking entries up does not lock the folder.
constexpr size_t kMaxRunnersPerListing = 16;
// Each queued folder and each shared listing holds one descriptor: these bound the pool's share.
constexpr size_t kMaxQueuedFolders = 64;
constexpr size_t kMaxSharedListings = 64;

// A listing whose entries several tasks work through, chunk by chunk; counted while it lives.
struct Split {
    Split(std::atomic<size_t>& live, UniqueFd folder, size_t size, std::string path, size_t depth)
        : live(live), fd(std::move(folder)), cursor(size), path(std::move(path)), depth(depth) {
        ++live;
    }
    ~Split() { --live; }
    Split(const Split&) = delete;
    Split& operator=(const Split&) = delete;

    std::atomic<size_t>& live;
    UniqueFd fd;
    ChunkCursor cursor;
    std::string path;
    size_t depth;
};

struct Listing {
    std::vector<DirectoryEntry> entries;
    std::unique_ptr<Split> split;  // set when it is shared out in chunks
};

// A folder on a walking thread's chain: what of its listing is still to visit.
struct Frame {
    std::shared_ptr<Listing> listing;
    size_t next = 0;
    size_t end = 0;
    size_t pathLength = 0;
    size_t depth = 0;
    bool whole = true;  // as the leave hook reports it
};

// Either an open folder still to list, or a share of a split listing's chunks.
struct Task {
    UniqueFd folder;
    std::string path;
    size_t depth = 0;
    std::shared_ptr<Listing> listing;
};

class Walk {
public:
    Walk(const FolderWalkOptions& options, const WalkVisitor& visit) : options_(options), visit_(visit) {}

    FolderWalkOutcome run(int fd, const std::string& path) {
        FolderWalkOutcome outcome;
        UniqueFd root(fcntl(fd, F_DUPFD_CLOEXEC, 0));
        if (!root.valid()) return outcome;
        if (options_.sameFileSystem) {
            std::optional<MountIdentity> mount = mountIdentityAt(root.get(), "");
            if (!mount) return outcome;
            mount_ = *mount;
        }
        outcome.opened = true;
        std::optional<WorkGroup> group;
        if (options_.pool != nullptr) group.emplace(*options_.pool);
        group_ = group ? &*group : nullptr;
        execute(Task{std::move(root), path, 0, nullptr});
        if (group) {
            try {
                group->wait();
            } catch (...) {
                aborted_ = true;
            }
        }
        outcome.aborted = aborted_;
        outcome.complete = !incomplete_ && !aborted_;
        outcome.listed = listed_;
        return outcome;
    }

private:
    // Whether a subfolder lies on the start's mount.
    bool onStartMount(int fd, const std::string& name, const struct stat& info) const {
        if (info.st_dev != mount_.device) return false;
        if (mount_.mountId == 0) return true;
        std::optional<MountIdentity> inner = mountIdentityAt(fd, name.c_str());
        return inner && !isOtherMount(mount_, *inner);
    }

    // Lists the open `folder` and enters it on `chain` (true), or shares its chunks out to the pool.
    bool listAndEnter(FolderChain<Frame>& chain, UniqueFd folder, const std::string& path, size_t depth) {
        auto listing = std::make_shared<Listing>();
        // What could be read before a failure still counts; the walk is then incomplete.
        const bool listed = readDirectoryEntries(folder.get(), listing->entries) == 0;
        if (!listed) incomplete_ = true;
        if (options_.afterListing) options_.afterListing(folder.get());
        const size_t size = listing->entries.size();
        listed_ += size;
        if (size == 0) {
            left(path, depth, listed);
            return false;
        }
        if (shouldSplit(size)) {
            UniqueFd copy(fcntl(folder.get(), F_DUPFD_CLOEXEC, 0));
            if (copy.valid()) {
                listing->split = std::make_unique<Split>(liveSplits_, std::move(copy), size, path, depth);
                submitChunks(listing);
                return false;
            }
        }
        if (chain.enter(std::move(folder), Frame{std::move(listing), 0, size, path.size(), depth, listed}))
            return true;
        incomplete_ = true;
        left(path, depth, false);
        return false;
    }

    void left(const std::string& path, size_t depth, bool whole) const {
        if (options_.leave && group_ == nullptr) options_.leave(path, depth, whole);
    }

    // The next entry of the current folder, taking the next chunk of a split listing; null when
    // none is left.
    static const DirectoryEntry* nextEntry(Frame& here) {
        if (here.next == here.end) {
            Split* split = here.listing->split.get();
            if (split == nullptr || !split->cursor.take(here.next, here.end)) return nullptr;
        }
        return &here.listing->entries[here.next++];
    }

    static bool moreLeft(const Frame& here) { return here.next < here.end || here.listing->split != nullptr; }

    // Looks at one entry of the chain's current folder; a folder to enter comes back open.
    // `whole` turns false when the entry cannot be looked at as asked.
    UniqueFd examine(int fd, const DirectoryEntry& entry, std::string& path, size_t depth, bool& whole) {
        if (options_.filter && !options_.filter(entry)) return UniqueFd();
        unsigned char type = entry.type;
        struct stat info;
        const struct stat* status = nullptr;
        if (options_.statEntries || type == DT_UNKNOWN || (type == DT_DIR && options_.sameFileSystem)) {
            if (fstatat(fd, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT) failed(whole);  // gone since the listing: nothing to read
                return UniqueFd();
            }
            type = static_cast<unsigned char>(IFTODT(info.st_mode));
            status = &info;
        }
        if (type == DT_DIR && options_.sameFileSystem && !onStartMount(fd, entry.name, info))
            return UniqueFd();
        if (!visit_(WalkEntry{fd, path, entry.name, type, status, depth})) {
            failed(whole);
            return UniqueFd();
        }
        if (type != DT_DIR) return UniqueFd();
        const size_t length = path.size();
        path.append("/").append(entry.name);
        UniqueFd child;
        if (depth + 1 > options_.maxDepth) {
            failed(whole);
        } else {
            // Gone, or swapped for a link or a file, since it was looked at: not entered.
            child.reset(openat(fd, entry.name.c_str(), kOpenFolder));
            if (!child.valid() && errno != ENOENT) failed(whole);
        }
        if (!child.valid()) {
            left(path, depth + 1, false);
            path.resize(length);
        }
        return child;
    }

    void failed(bool& whole) {
        incomplete_ = true;
        whole = false;
    }

    // Walks one task depth first, keeping a bounded chain of open ancestors.
    void walk(Task task) {
        FolderChain<Frame> chain;
        std::string path = std::move(task.path);
        if (task.listing) {
            const Split& split = *task.listing->split;
            UniqueFd start(fcntl(split.fd.get(), F_DUPFD_CLOEXEC, 0));
            if (!chain.enter(std::move(start),
                             Frame{std::move(task.listing), 0, 0, path.size(), split.depth})) {
                incomplete_ = true;
                return;
            }
        } else {
            (void)listAndEnter(chain, std::move(task.folder), path, task.depth);
        }
        while (!chain.empty()) {
            Frame& here = chain.current();
            const DirectoryEntry* entry = nextEntry(here);
            if (entry == nullptr) {
                left(path, here.depth, here.whole);
                chain.leave([&](Frame& lost) { left(path.substr(0, lost.pathLength), lost.depth, false); });
                if (!chain.empty()) path.resize(chain.current().pathLength);
                continue;
            }
            const size_t depth = here.depth;
            const size_t length = path.size();
            UniqueFd child = examine(chain.currentFd(), *entry, path, depth, here.whole);
            if (!child.valid()) continue;  // the path is back to the folder's
            if (moreLeft(here) && offerToPool(child, path, depth + 1)) {
                path.resize(length);
                continue;
            }
            if (!listAndEnter(chain, std::move(child), path, depth + 1)) path.resize(length);
        }
    }

    void execute(Task task) noexcept {
        try {
            walk(std::move(task));
        } catch (...) {  // out of memory, or a visit that threw: what was met is not all there is
            aborted_ = true;
        }
    }

    void submit(Task task) {
        auto held = std::make_shared<Task>(std::move(task));
        group_->submit([this, held] { execute(std::move(*held)); });
    }

    void submitChunks(const std::shared_ptr<Listing>& listing) {
        const Split& split = *listing->split;
        size_t runners = ChunkCursor::runners(listing->entries.size(), 0, kMaxRunnersPerListing);
        for (size_t i = 0; i < runners; ++i) submit(Task{UniqueFd(), split.path, split.depth, listing});
    }

    // Queues a subfolder for whichever thread is free first; false when enough are queued.
    bool offerToPool(UniqueFd& folder, const std::string& path, size_t depth) {
        if (!sharing() || queuedFolders_ >= kMaxQueuedFolders) return false;
        ++queuedFolders_;
        auto held = std::make_shared<Task>(Task{std::move(folder), path, depth, nullptr});
        group_->submit([this, held] {
            --queuedFolders_;
            execute(std::move(*held));
        });
        return true;
    }

    bool shouldSplit(size_t entries) const {
        return entries > kWalkChunkEntries && sharing() && liveSplits_ < kMaxSharedListings;
    }

    // Small trees stay on the calling thread; once the walk has seen enough it shares with the pool.
    bool sharing() const { return group_ != nullptr && listed_ >= kWalkParallelThreshold; }

    const FolderWalkOptions& options_;
    const WalkVisitor& visit_;
    WorkGroup* group_ = nullptr;
    MountIdentity mount_;
    std::atomic<size_t> queuedFolders_ = 0;
    std::atomic<size_t> liveSplits_ = 0;  // outlives the tasks that hold listings
    std::atomic<size_t> listed_ = 0;
    std::atomic<bool> incomplete_ = false;
    std::atomic<bool> aborted_ = false;
};

}  // namespace

FolderWalkOutcome walkFolderAt(int fd, const std::string& path, const FolderWalkOptions& options,
                               const WalkVisitor& visit) {
    try {
        return Walk(options, visit).run(fd, path);
    } catch (...) {
        FolderWalkOutcome outcome;
        outcome.aborted = true;
        return outcome;
    }
}

FolderWalkOutcome walkFolder(const std::string& path, const FolderWalkOptions& options,
                             const WalkVisitor& visit) {
    // Only what lies below the start is refused for being a link; the start itself may be one.
    UniqueFd root(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.valid()) return FolderWalkOutcome{};
    return walkFolderAt(root.get(), path, options, visit);
}

}  // namespace tarnwick
