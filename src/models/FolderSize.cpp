#include "models/FolderSize.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "deletion/PathForms.h"
#include "platform/CoreCount.h"
#include "platform/DirectoryEntries.h"
#include "platform/UniqueFd.h"

namespace tarnwick {

namespace {

constexpr int kOpenFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// A folder with more entries than this is split into chunks for the pool.
constexpr size_t kChunkSize = 1000;
// Below this many entries seen, the walk stays on the calling thread.
constexpr size_t kParallelThreshold = 4000;

// A folder below the root: its path relative to the root ("" for the root itself).
struct Task {
    std::string relative;
    std::shared_ptr<const std::vector<DirectoryEntry>> entries;  // set for a chunk of an already listed folder
    size_t begin = 0, end = 0;
};

class SizeWalk {
public:
    SizeWalk(std::string root, bool parallel) : root_(std::move(root)), parallel_(parallel) {}

    int64_t run() {
        tasks_.push_back(Task{});
        pending_ = 1;
        int64_t total = work();
        for (auto& thread : threads_) thread.join();
        return total + helpersTotal_;
    }

private:
    // Opens root/relative; through each component in turn when the whole path is too long.
    UniqueFd openFolder(const std::string& relative) const {
        if (relative.empty()) return UniqueFd(open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        std::string full = root_ + "/" + relative;
        if (full.size() < PATH_MAX - 1) return UniqueFd(open(full.c_str(), kOpenFolder));
        UniqueFd current(open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        for (const auto& component : pathComponents(relative)) {
            if (!current.valid()) break;
            current = UniqueFd(openat(current.get(), component.c_str(), kOpenFolder));
        }
        return current;
    }

    int64_t sizeEntries(int fd, const std::string& relative, const std::vector<DirectoryEntry>& entries, size_t begin,
                        size_t end, std::vector<Task>& found) {
        int64_t total = 0;
        struct stat info;
        for (size_t i = begin; i < end; ++i) {
            const DirectoryEntry& entry = entries[i];
            if (entry.type == DT_LNK) continue;
            if (fstatat(fd, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (S_ISLNK(info.st_mode)) continue;
            total += info.st_size;
            if (S_ISDIR(info.st_mode)) found.push_back(Task{relative.empty() ? entry.name : relative + "/" + entry.name, nullptr, 0, 0});
        }
        return total;
    }

    int64_t runTask(const Task& task, std::vector<Task>& found) {
        UniqueFd fd = openFolder(task.relative);
        if (!fd.valid()) return 0;
        if (task.entries) return sizeEntries(fd.get(), task.relative, *task.entries, task.begin, task.end, found);
        auto listing = std::make_shared<std::vector<DirectoryEntry>>();
        (void)readDirectoryEntries(fd.get(), *listing);  // what could be read still counts
        std::shared_ptr<const std::vector<DirectoryEntry>> entries = listing;
        seen_ += entries->size();
        if (!parallel_ || entries->size() <= kChunkSize) {
            return sizeEntries(fd.get(), task.relative, *entries, 0, entries->size(), found);
        }
        for (size_t begin = kChunkSize; begin < entries->size(); begin += kChunkSize) {
            found.push_back(Task{task.relative, entries, begin, std::min(begin + kChunkSize, entries->size())});
        }
        return sizeEntries(fd.get(), task.relative, *entries, 0, kChunkSize, found);
    }

    // Takes tasks until none is pending anywhere; the caller and each helper run this.
    int64_t work() {
        int64_t total = 0;
        std::vector<Task> found;
        while (true) {
            Task task;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return !tasks_.empty() || pending_ == 0; });
                if (tasks_.empty()) break;
                task = std::move(tasks_.back());
                tasks_.pop_back();
            }
            found.clear();
            total += runTask(task, found);
            {
                std::lock_guard lock(mutex_);
                for (auto& next : found) tasks_.push_back(std::move(next));
                pending_ += found.size();
                --pending_;
                maybeStartHelpers();
            }
            changed_.notify_all();
        }
        return total;
    }

    void maybeStartHelpers() {
        if (!parallel_ || !threads_.empty() || seen_ < kParallelThreshold || tasks_.size() < 2) return;
        unsigned helpers = walkPoolSize() - 1;
        for (unsigned i = 0; i < helpers; ++i) {
            threads_.emplace_back([this] {
                int64_t mine = work();
                std::lock_guard lock(mutex_);
                helpersTotal_ += mine;
            });
        }
    }

    std::string root_;
    bool parallel_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Task> tasks_;
    size_t pending_ = 0;
    std::atomic<size_t> seen_ = 0;
    std::vector<std::thread> threads_;
    int64_t helpersTotal_ = 0;
};

}  // namespace

int64_t getFolderSize(const std::string& path) { return SizeWalk(path, true).run(); }

int64_t getFolderSizeSequentially(const std::string& path) { return SizeWalk(path, false).run(); }

}  // namespace tarnwick
