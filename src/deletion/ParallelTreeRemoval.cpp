#include "deletion/ParallelTreeRemoval.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "deletion/TreeWalk.h"
#include "platform/CoreCount.h"
#include "platform/DirectoryEntries.h"
#include "platform/UniqueFd.h"

namespace tarnwick {

namespace {

constexpr int kOpenDirectory = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr size_t kChunkSize = 1024;
// Entries seen before the pool starts: small trees stay on the calling thread.
constexpr size_t kParallelThreshold = 4096;
// Directories held open at once by the pool; past this a subdirectory is removed inline.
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
    std::atomic<size_t> pending{1};
    std::atomic<bool> failed{false};
};

struct Task {
    std::shared_ptr<Node> node;
    std::shared_ptr<const std::vector<DirectoryEntry>> entries;  // absent: list the directory first
    size_t begin = 0, end = 0;
};

class Removal {
public:
    Removal(int rootParent, const std::function<void(const std::string&)>& hook) : rootParent_(rootParent), hook_(hook) {}

    int run(const std::string& name, const std::string& caller) {
        std::shared_ptr<Node> root;
        if (int error = open(nullptr, rootParent_, name, caller, root)) {
            if (error == ENOENT) return kTreeVanished;
            if (error != ENOTDIR && error != ELOOP) return error;
            // Swapped for a file or a link since it was examined: removed as what it is now.
            return unlinkat(rootParent_, name.c_str(), 0) == 0 ? 0 : (errno == ENOENT ? kTreeVanished : errno);
        }
        push({root, nullptr, 0, 0});
        work();
        for (auto& thread : threads_) thread.join();
        return firstError_;
    }

private:
    void fail(const std::shared_ptr<Node>& node, int error) {
        int none = 0;
        firstError_.compare_exchange_strong(none, error);
        if (node) node->failed = true;
    }

    // Opens a directory below `parentFd` as a node; 0, or the error that kept it from opening.
    int open(const std::shared_ptr<Node>& parent, int parentFd, const std::string& name, const std::string& path,
             std::shared_ptr<Node>& opened) {
        auto node = std::make_shared<Node>();
        node->fd.reset(openat(parentFd, name.c_str(), kOpenDirectory));
        struct stat info;
        if (!node->fd.valid() || fstat(node->fd.get(), &info) != 0) return errno;
        node->parent = parent;
        node->name = name;
        node->device = info.st_dev;
        node->inode = info.st_ino;
        if (hook_) node->path = path;
        ++openDirectories_;
        opened = std::move(node);
        return 0;
    }

    // A subdirectory met when too many are open already: removed here, holding only a few.
    void removeInline(const std::shared_ptr<Node>& node, const std::string& name, const std::string& path) {
        WalkPolicy policy;
        policy.maxOpenDirectories = 4;
        int error = 0;
        policy.firstError = &error;
        policy.afterOpeningDirectory = hook_;
        (void)walkDirectory(node->fd.get(), name, path, path, policy);
        if (error != 0) fail(node, error);
    }

    void closed() { --openDirectories_; }

    void push(Task task) {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
            ++outstanding_;
            startHelpersIfLarge();
        }
        changed_.notify_one();
    }

    void startHelpersIfLarge() {
        if (!threads_.empty() || seen_ < kParallelThreshold || tasks_.size() < 2) return;
        unsigned helpers = walkPoolSize() - 1;
        for (unsigned i = 0; i < helpers; ++i) threads_.emplace_back([this] { work(); });
    }

    void work() {
        while (true) {
            Task task;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return !tasks_.empty() || outstanding_ == 0; });
                if (tasks_.empty()) return;
                task = std::move(tasks_.back());
                tasks_.pop_back();
            }
            run(task);
            finish(task.node);
            {
                std::lock_guard lock(mutex_);
                --outstanding_;
            }
            changed_.notify_all();
        }
    }

    void run(const Task& task) {
        Node& node = *task.node;
        if (!task.entries) {
            auto entries = std::make_shared<std::vector<DirectoryEntry>>();
            if (int error = readDirectoryEntries(node.fd.get(), *entries)) return fail(task.node, error);
            if (hook_) hook_(node.path);
            seen_ += entries->size();
            // The first chunk runs here; the others become tasks of their own.
            for (size_t begin = kChunkSize; begin < entries->size(); begin += kChunkSize) {
                ++node.pending;
                push({task.node, entries, begin, std::min(begin + kChunkSize, entries->size())});
            }
            return removeEntries(task.node, *entries, 0, std::min(kChunkSize, entries->size()));
        }
        removeEntries(task.node, *task.entries, task.begin, task.end);
    }

    void removeEntries(const std::shared_ptr<Node>& node, const std::vector<DirectoryEntry>& entries, size_t begin,
                       size_t end) {
        int fd = node->fd.get();
        for (size_t i = begin; i < end; ++i) {
            const DirectoryEntry& entry = entries[i];
            if (entry.type != DT_DIR) {
                if (unlinkat(fd, entry.name.c_str(), 0) == 0 || errno == ENOENT) continue;
                if (entry.type != DT_UNKNOWN || (errno != EISDIR && errno != EPERM)) {
                    fail(node, errno);
                    continue;
                }
            }
            std::string path = hook_ ? node->path + "/" + entry.name : std::string();
            if (openDirectories_ >= kMaxOpenDirectories) {
                removeInline(node, entry.name, path);
                continue;
            }
            std::shared_ptr<Node> child;
            if (int error = open(node, fd, entry.name, path, child)) {
                if (error == ENOTDIR || error == ELOOP) {  // swapped for a file or a link: not descended
                    if (unlinkat(fd, entry.name.c_str(), 0) != 0 && errno != ENOENT) fail(node, errno);
                } else if (error != ENOENT) {
                    fail(node, error);
                }
                continue;
            }
            ++node->pending;
            push({child, nullptr, 0, 0});
        }
    }

    // A task of `node` is done; the last one removes the directory, and so on up the chain.
    void finish(std::shared_ptr<Node> node) {
        while (node && --node->pending == 0) {
            node->fd.reset();
            closed();
            auto parent = node->parent;
            int holder = parent ? parent->fd.get() : rootParent_;
            if (node->failed) {
                if (parent) parent->failed = true;
            } else {
                // Only the directory that was emptied is removed, even if its name moved meanwhile.
                struct stat info;
                int error = 0;
                if (fstatat(holder, node->name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
                    error = errno;
                } else if (info.st_dev != node->device || info.st_ino != node->inode) {
                    error = ENOENT;
                } else if (unlinkat(holder, node->name.c_str(), AT_REMOVEDIR) != 0) {
                    error = errno;
                }
                if (error != 0) fail(parent, error);
            }
            node = parent;
        }
    }

    int rootParent_;
    const std::function<void(const std::string&)>& hook_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Task> tasks_;
    size_t outstanding_ = 0;
    std::atomic<size_t> openDirectories_{0};
    std::atomic<size_t> seen_{0};
    std::atomic<int> firstError_{0};
    std::vector<std::thread> threads_;
};

}  // namespace

int removeTreeInParallel(int parent, const std::string& name, const std::string& caller,
                         const std::function<void(const std::string&)>& afterOpeningDirectory) {
    return Removal(parent, afterOpeningDirectory).run(name, caller);
}

}  // namespace tarnwick
