#include "deletion/ParallelTreeRemoval.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "deletion/PreservationReasons.h"
#include "deletion/TreeWalk.h"
#include "platform/CoreCount.h"
#include "platform/DirectoryEntries.h"
#include "platform/MountIdentity.h"
#include "platform/OpenFolderFlags.h"
#include "platform/SystemError.h"
#include "platform/UniqueFd.h"
#include "platform/WalkChunks.h"
#include "platform/WorkPool.h"

namespace tarnwick {

namespace {

// What open() answers for a directory on another mount: kept, never listed.
constexpr int kOtherMount = -1;
// Tasks at once in one directory. Unlinking holds the directory's lock: a second task overlaps
// the work done outside it (freeing the inode), more only spin on the lock.
constexpr size_t kMaxUnlinkersPerDirectory = 2;
// Directories held open at once by the pool; past this a subdirectory is removed by the task that
// takes it, on a few descriptors of its own.
constexpr size_t kMaxOpenDirectories = 128;

// One directory being emptied. It keeps its descriptor until its last task is done, then it is
// removed from its parent's descriptor, and the parent is told.
struct Node {
    std::shared_ptr<Node> parent;
    UniqueFd fd;
    std::string name;
    std::string path;  // caller form, kept only when a test hook wants it
    dev_t device = 0;
    ino_t inode = 0;
    std::uint64_t freed = 0;  // what removing it gives back, read when it was opened
    std::atomic<size_t> pending{1};
    // Something inside stays (a failure, a kept mount point), so the directory cannot go.
    std::atomic<bool> blocked{false};
};

// A directory's listing, emptied chunk by chunk by the tasks that take them.
struct Listing {
    explicit Listing(std::vector<DirectoryEntry> listed)
        : entries(std::move(listed)), cursor(entries.size()) {}
    std::vector<DirectoryEntry> entries;
    ChunkCursor cursor;
};

// What unlinking `name` inside `directory` would give back, read right before.
std::uint64_t freedByUnlinking(int directory, const std::string& name) {
    struct stat info;
    return fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 ? freedByRemoving(info) : 0;
}

bool isExpected(const Node& node, const TargetIdentity& expected) {
    return static_cast<std::uint64_t>(node.device) == expected.device &&
           static_cast<std::uint64_t>(node.inode) == expected.inode;
}

// Either work in an open directory, or a subdirectory of one still to open: opened only when a
// thread takes it, so a wide directory queues names, not descriptors.
struct Task {
    std::shared_ptr<Node> node;        // absent: open `name` inside `holder` first
    std::shared_ptr<Listing> listing;  // absent: list the directory first
    std::shared_ptr<Node> holder;
    std::string name;
};

class Removal {
public:
    Removal(int rootParent, const std::string& caller, const RemovalHooks& hooks, WorkPool& pool)
        : rootParent_(rootParent), caller_(caller), hooks_(hooks), group_(pool) {}

    DeletionReport run(const std::string& name, const TargetIdentity* expected) {
        std::shared_ptr<Node> root;
        int opened = open(nullptr, rootParent_, name, caller_, root);
        // Not the directory the plan named, or no directory now: left alone.
        if (expected != nullptr &&
            (opened == ENOTDIR || opened == ELOOP || (opened == 0 && !isExpected(*root, *expected))))
            return {.failures = {changedSincePlan(caller_)}};
        if (int error = opened) {
            if (error == ENOENT) return {};
            if (error != ENOTDIR && error != ELOOP) return {.failures = {pathFailure(caller_, error)}};
            // Swapped for a file or a link since it was examined: removed as what it is now.
            std::uint64_t freed = freedByUnlinking(rootParent_, name);
            if (unlinkat(rootParent_, name.c_str(), 0) == 0)
                return {.removed = {caller_}, .removedItemCount = 1, .freedOnDisk = freed};
            return errno == ENOENT ? DeletionReport{}
                                   : DeletionReport{.failures = {pathFailure(caller_, errno)}};
        }
        ++openDirectories_;
        push({root, nullptr, nullptr, {}});
        // Until the tree proves large the calling thread alone works, on tasks only it can see;
        // then what it still holds goes to the pool.
        while (!local_.empty() && seen_ < kWalkParallelThreshold) {
            Task task = std::move(local_.back());
            local_.pop_back();
            execute(task);
        }
        for (Task& task : local_) submit(std::move(task));
        local_.clear();
        group_.wait();
        DeletionReport report = std::move(collected_);
        if (rootGone_) report.removed = {caller_};
        report.removedItemCount = removedCount_;
        report.freedOnDisk = freed_;
        return report;
    }

private:
    // The caller-form path of `name` inside `holder` (the target itself when `holder` is null),
    // spelled from the chain of names only when a report needs it.
    std::string pathOf(const Node* holder, const std::string& name) const {
        if (holder == nullptr) return caller_;
        std::vector<const std::string*> names{&name};
        for (const Node* node = holder; node->parent; node = node->parent.get()) names.push_back(&node->name);
        std::string path = caller_;
        for (auto it = names.rbegin(); it != names.rend(); ++it) path.append("/").append(**it);
        return path;
    }

    void fail(Node* holder, const std::string& name, int error) {
        std::string message = pathFailure(pathOf(holder, name), error);
        if (holder != nullptr) holder->blocked = true;
        std::lock_guard lock(reportMutex_);
        collected_.failures.push_back(std::move(message));
    }

    void keepOtherMount(Node& holder, const std::string& name) {
        std::string path = pathOf(&holder, name);
        holder.blocked = true;
        std::lock_guard lock(reportMutex_);
        collected_.preservationReasons.emplace(path, kReasonOtherFilesystem);
        collected_.preserved.push_back(std::move(path));
    }

    // Opens a directory below `parentFd` as a node, unless it lies on another mount than the
    // target. 0, kOtherMount, or the error that kept it from opening.
    int open(const std::shared_ptr<Node>& parent, int parentFd, const std::string& name,
             const std::string& path, std::shared_ptr<Node>& opened) {
        auto node = std::make_shared<Node>();
        node->fd.reset(openat(parentFd, name.c_str(), kOpenFolder));
        struct stat info;
        if (!node->fd.valid() || fstat(node->fd.get(), &info) != 0) return errno;
        auto mount = mountIdentityAt(node->fd.get(), "");
        if (!mount) return errno;
        if (!parent) {
            mount_ = *mount;  // set before any helper starts, read-only afterwards
        } else if (isOtherMount(mount_, *mount)) {
            return kOtherMount;
        }
        node->parent = parent;
        node->name = name;
        node->device = info.st_dev;
        node->inode = info.st_ino;
        node->freed = freedByRemoving(info);
        if (hooks_.afterOpeningDirectory) node->path = path;
        opened = std::move(node);
        return 0;
    }

    // A subdirectory met when too many are open already: removed here, holding only a few.
    void removeInline(Node& node, const std::string& name) {
        std::string path = pathOf(&node, name);
        WalkPolicy policy;
        policy.maxOpenDirectories = 4;
        policy.afterOpeningDirectory = hooks_.afterOpeningDirectory;
        policy.mount = &mount_;
        DeletionReport inner = walkDirectory(node.fd.get(), name, path, path, policy);
        removedCount_ += inner.removedItemCount;
        freed_ += inner.freedOnDisk;
        if (inner.preserved.empty() && inner.failures.empty()) return;  // removed, or gone already
        node.blocked = true;
        inner.removed.clear();
        inner.removedItemCount = 0;
        std::lock_guard lock(reportMutex_);
        collected_.merge(inner);
    }

    void closed() { --openDirectories_; }

    void push(Task task) {
        if (seen_ < kWalkParallelThreshold) return local_.push_back(std::move(task));
        submit(std::move(task));
    }

    void submit(Task task) {
        auto held = std::make_shared<Task>(std::move(task));
        group_.submit([this, held] { execute(*held); });
    }

    void execute(const Task& task) noexcept {
        if (!task.node) return enter(task.holder, task.name);
        try {
            run(task);
        } catch (...) {  // out of memory: what this task held stays
            task.node->blocked = true;
            try {
                fail(task.node->parent.get(), task.node->name, ENOMEM);
            } catch (...) {
            }
        }
        finish(task.node);
    }

    // Opens and works through the subdirectory `name` of `holder`, a task of its own.
    void enter(const std::shared_ptr<Node>& holder, const std::string& name) noexcept {
        std::shared_ptr<Node> child;
        try {
            child = openOrRemove(holder, name);
        } catch (...) {  // out of memory: it stays
            try {
                fail(holder.get(), name, ENOMEM);
            } catch (...) {
            }
        }
        // An opened child tells its holder when its own last task is done.
        if (child) return execute({child, nullptr, nullptr, {}});
        finish(holder);
    }

    // The subdirectory `name` of `holder` opened as a node; null when it was dealt with here: removed
    // on a few descriptors of its own when too many directories are open already, kept, or failed.
    std::shared_ptr<Node> openOrRemove(const std::shared_ptr<Node>& holder, const std::string& name) {
        Node& node = *holder;
        if (openDirectories_.fetch_add(1) >= kMaxOpenDirectories) {
            closed();
            removeInline(node, name);
            return nullptr;
        }
        int fd = node.fd.get();
        std::string path = hooks_.afterOpeningDirectory ? node.path + "/" + name : std::string();
        std::shared_ptr<Node> child;
        int error = open(holder, fd, name, path, child);
        if (error == 0) return child;
        closed();
        if (error == kOtherMount) {
            keepOtherMount(node, name);
        } else if (error == ENOTDIR || error == ELOOP) {  // swapped for a file or a link: not descended
            std::uint64_t freed = freedByUnlinking(fd, name);
            if (unlinkat(fd, name.c_str(), 0) == 0) {
                ++removedCount_;
                freed_ += freed;
            } else if (errno != ENOENT) {
                fail(&node, name, errno);
            }
        } else if (error != ENOENT) {
            fail(&node, name, error);
        }
        return nullptr;
    }

    void run(const Task& task) {
        Node& node = *task.node;
        std::shared_ptr<Listing> listing = task.listing;
        if (!listing) {
            std::vector<DirectoryEntry> entries;
            if (int error = readDirectoryEntries(node.fd.get(), entries)) {
                if (error == ENOENT) return;  // removed meanwhile: nothing left inside
                node.blocked = true;
                return fail(node.parent.get(), node.name, error);
            }
            if (hooks_.afterOpeningDirectory) hooks_.afterOpeningDirectory(node.path);
            seen_ += entries.size();
            listing = std::make_shared<Listing>(std::move(entries));
            // This task takes chunks too, so it counts as one of the directory's unlinkers.
            size_t others = ChunkCursor::runners(listing->entries.size(), 0, kMaxUnlinkersPerDirectory);
            for (size_t i = 1; i < others; ++i) {
                ++node.pending;
                push({task.node, listing, nullptr, {}});
            }
        }
        size_t begin = 0, end = 0;
        while (listing->cursor.take(begin, end)) removeEntries(task.node, listing->entries, begin, end);
    }

    void removeEntries(const std::shared_ptr<Node>& holder, const std::vector<DirectoryEntry>& entries,
                       size_t begin, size_t end) {
        Node& node = *holder;
        int fd = node.fd.get();
        std::uint64_t freed = 0;
        for (size_t i = begin; i < end; ++i) {
            const DirectoryEntry& entry = entries[i];
            if (entry.type != DT_DIR) {
                struct stat info;
                bool known = fstatat(fd, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
                if (known && S_ISDIR(info.st_mode)) {
                    ++node.pending;
                    push({nullptr, nullptr, holder, entry.name});
                    continue;
                }
                if (unlinkat(fd, entry.name.c_str(), 0) == 0) {
                    ++removedCount_;
                    if (known) freed += freedByRemoving(info);
                    continue;
                }
                if (errno == ENOENT) continue;
                if (entry.type != DT_UNKNOWN || (errno != EISDIR && errno != EPERM)) {
                    fail(&node, entry.name, errno);
                    continue;
                }
            }
            ++node.pending;
            push({nullptr, nullptr, holder, entry.name});
        }
        freed_ += freed;
    }

    // A task of `node` is done; the last one removes the directory, and so on up the chain.
    void finish(std::shared_ptr<Node> node) {
        while (node && --node->pending == 0) {
            auto parent = node->parent;
            if (node->blocked) {
                if (parent) parent->blocked = true;
            } else if (removeEmptied(*node)) {
                if (!parent) rootGone_ = true;
            }
            node->fd.reset();
            closed();
            node = parent;
        }
    }

    // Removes an emptied directory from its parent, only if its name still holds that directory.
    // True when it is gone, also when someone else removed it first; one moved away is a failure.
    bool removeEmptied(Node& node) {
        Node* parent = node.parent.get();
        int holder = parent ? parent->fd.get() : rootParent_;
        struct stat info;
        if (fstatat(holder, node.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT && directoryWasRemoved(node.fd.get())) return true;
            fail(parent, node.name, errno);
            return false;
        }
        if (info.st_dev != node.device || info.st_ino != node.inode) {
            fail(parent, node.name, ENOENT);  // its name holds something else now, not ours to remove
            return false;
        }
        if (unlinkat(holder, node.name.c_str(), AT_REMOVEDIR) == 0) {
            ++removedCount_;
            freed_ += node.freed;
            return true;
        }
        if (errno == ENOENT && directoryWasRemoved(node.fd.get())) return true;
        fail(parent, node.name, errno);
        return false;
    }

    int rootParent_;
    const std::string& caller_;
    const RemovalHooks& hooks_;
    MountIdentity mount_;
    std::vector<Task> local_;
    std::atomic<size_t> openDirectories_{0};
    std::atomic<size_t> seen_{0};
    std::atomic<std::uint64_t> removedCount_{0};
    std::atomic<std::uint64_t> freed_{0};
    std::atomic<bool> rootGone_{false};
    std::mutex reportMutex_;
    DeletionReport collected_;
    // Last, so its destructor waits for running tasks before the members they use are gone.
    WorkGroup group_;
};

}  // namespace

DeletionReport removeTreeInParallel(int parent, const std::string& name, const std::string& caller,
                                    const RemovalHooks& hooks, const TargetIdentity* expected) {
    if (!hooks.startThread) return Removal(parent, caller, hooks, WorkPool::shared()).run(name, expected);
    WorkPool own(walkPoolSize() - 1, hooks.startThread);
    return Removal(parent, caller, hooks, own).run(name, expected);
}

}  // namespace tarnwick
