#include "deletion/ParallelTreeRemoval.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "deletion/PreservationReasons.h"
#include "deletion/TreeWalk.h"
#include "platform/CoreCount.h"
#include "platform/DirectoryEntries.h"
#include "platform/MountIdentity.h"
#include "platform/SystemError.h"
#include "platform/UniqueFd.h"

namespace tarnwick {

namespace {

constexpr int kOpenDirectory = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// What open() answers for a directory on another mount: kept, never listed.
constexpr int kOtherMount = -1;
constexpr size_t kChunkSize = kWalkChunkEntries;
constexpr size_t kParallelThreshold = kWalkParallelThreshold;
// Directories held open at once by the pool; past this a subdirectory is removed inline.
constexpr size_t kMaxOpenDirectories = 128;

std::thread startStandardThread(std::function<void()> body) { return std::thread(std::move(body)); }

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
    // Something inside stays (a failure, a kept mount point), so the directory cannot go.
    std::atomic<bool> blocked{false};
};

struct Task {
    std::shared_ptr<Node> node;
    std::shared_ptr<const std::vector<DirectoryEntry>> entries;  // absent: list the directory first
    size_t begin = 0, end = 0;
};

class Removal {
public:
    Removal(int rootParent, const std::string& caller, const RemovalHooks& hooks)
        : rootParent_(rootParent), caller_(caller), hooks_(hooks) {}

    DeletionReport run(const std::string& name) {
        std::shared_ptr<Node> root;
        if (int error = open(nullptr, rootParent_, name, caller_, root)) {
            if (error == ENOENT) return {};
            if (error != ENOTDIR && error != ELOOP) return {{}, {}, {pathFailure(caller_, error)}};
            // Swapped for a file or a link since it was examined: removed as what it is now.
            if (unlinkat(rootParent_, name.c_str(), 0) == 0) return {{caller_}, {}, {}, 1};
            return errno == ENOENT ? DeletionReport{} : DeletionReport{{}, {}, {pathFailure(caller_, errno)}};
        }
        push({root, nullptr, 0, 0});
        work();
        for (auto& thread : threads_) thread.join();
        DeletionReport report = std::move(collected_);
        if (rootGone_) report.removed = {caller_};
        report.removedItemCount = removedCount_;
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
        node->fd.reset(openat(parentFd, name.c_str(), kOpenDirectory));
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
        if (hooks_.afterOpeningDirectory) node->path = path;
        ++openDirectories_;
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
        if (inner.preserved.empty() && inner.failures.empty()) return;  // removed, or gone already
        node.blocked = true;
        inner.removed.clear();
        inner.removedItemCount = 0;
        std::lock_guard lock(reportMutex_);
        collected_.merge(inner);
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

    // Called with mutex_ held. Helpers that cannot be started are done without: the calling
    // thread alone still finishes the work.
    void startHelpersIfLarge() {
        if (helpersTried_ || seen_ < kParallelThreshold || tasks_.size() < 2) return;
        helpersTried_ = true;
        const ThreadStarter& start = hooks_.startThread ? hooks_.startThread : standardStarter_;
        unsigned helpers = walkPoolSize() - 1;
        try {
            threads_.reserve(helpers);
            for (unsigned i = 0; i < helpers; ++i) threads_.push_back(start([this] { work(); }));
        } catch (const std::exception&) {
            // No more threads (std::system_error, EAGAIN): go on with the ones there are.
        }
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
            if (int error = readDirectoryEntries(node.fd.get(), *entries)) {
                if (error == ENOENT) return;  // removed meanwhile: nothing left inside
                node.blocked = true;
                return fail(node.parent.get(), node.name, error);
            }
            if (hooks_.afterOpeningDirectory) hooks_.afterOpeningDirectory(node.path);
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

    void removeEntries(const std::shared_ptr<Node>& holder, const std::vector<DirectoryEntry>& entries,
                       size_t begin, size_t end) {
        Node& node = *holder;
        int fd = node.fd.get();
        for (size_t i = begin; i < end; ++i) {
            const DirectoryEntry& entry = entries[i];
            if (entry.type != DT_DIR) {
                if (unlinkat(fd, entry.name.c_str(), 0) == 0) {
                    ++removedCount_;
                    continue;
                }
                if (errno == ENOENT) continue;
                if (entry.type != DT_UNKNOWN || (errno != EISDIR && errno != EPERM)) {
                    fail(&node, entry.name, errno);
                    continue;
                }
            }
            if (openDirectories_ >= kMaxOpenDirectories) {
                removeInline(node, entry.name);
                continue;
            }
            std::string path = hooks_.afterOpeningDirectory ? node.path + "/" + entry.name : std::string();
            std::shared_ptr<Node> child;
            if (int error = open(holder, fd, entry.name, path, child)) {
                if (error == kOtherMount) {
                    keepOtherMount(node, entry.name);
                } else if (error == ENOTDIR ||
                           error == ELOOP) {  // swapped for a file or a link: not descended
                    if (unlinkat(fd, entry.name.c_str(), 0) == 0) {
                        ++removedCount_;
                    } else if (errno != ENOENT) {
                        fail(&node, entry.name, errno);
                    }
                } else if (error != ENOENT) {
                    fail(&node, entry.name, error);
                }
                continue;
            }
            ++node.pending;
            push({child, nullptr, 0, 0});
        }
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
            return true;
        }
        if (errno == ENOENT && directoryWasRemoved(node.fd.get())) return true;
        fail(parent, node.name, errno);
        return false;
    }

    int rootParent_;
    const std::string& caller_;
    const RemovalHooks& hooks_;
    const ThreadStarter standardStarter_ = startStandardThread;
    MountIdentity mount_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Task> tasks_;
    size_t outstanding_ = 0;
    bool helpersTried_ = false;
    std::atomic<size_t> openDirectories_{0};
    std::atomic<size_t> seen_{0};
    std::atomic<std::uint64_t> removedCount_{0};
    std::atomic<bool> rootGone_{false};
    std::mutex reportMutex_;
    DeletionReport collected_;
    std::vector<std::thread> threads_;
};

}  // namespace

DeletionReport removeTreeInParallel(int parent, const std::string& name, const std::string& caller,
                                    const RemovalHooks& hooks) {
    return Removal(parent, caller, hooks).run(name);
}

}  // namespace tarnwick
