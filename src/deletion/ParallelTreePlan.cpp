#include "deletion/ParallelTreePlan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ChunkedWork.h"
#include "platform/CoreCount.h"
#include "platform/DirectoryEntries.h"
#include "platform/MountIdentity.h"
#include "platform/OpenFolderFlags.h"
#include "platform/UniqueFd.h"
#include "platform/WorkPool.h"

namespace tarnwick {

namespace {

// A directory the walk holds open while its subdirectories wait to be opened from it.
using Holder = std::shared_ptr<const UniqueFd>;

// What the ledger needs of one name's status.
struct Met {
    dev_t device;
    ino_t inode;
    mode_t mode;
    nlink_t links;
    off_t size;
    blkcnt_t blocks;

    static Met of(const struct stat& info) {
        return {info.st_dev, info.st_ino, info.st_mode, info.st_nlink, info.st_size, info.st_blocks};
    }
    [[nodiscard]] struct stat status() const {
        struct stat info {};
        info.st_dev = device;
        info.st_ino = inode;
        info.st_mode = mode;
        info.st_nlink = links;
        info.st_size = size;
        info.st_blocks = blocks;
        return info;
    }
};

class ParallelPlan {
public:
    explicit ParallelPlan(WorkPool& pool) : pool_(pool), group_(pool) {}

    // True when the whole tree was met plainly; what it holds is then in found_.
    bool run(int parent, const std::string& name) {
        auto root = open(parent, name);
        if (!root) return false;
        walk(root);
        group_.wait();
        return !abandoned_;
    }

    [[nodiscard]] const std::vector<Met>& found() const { return found_; }

private:
    void abandon() { abandoned_ = true; }

    // Opens a directory as a holder, on the walk's mount; null (and the walk abandoned) otherwise.
    Holder open(int parent, const std::string& name) {
        UniqueFd fd(openat(parent, name.c_str(), kOpenFolder));
        struct stat info;
        if (!fd.valid() || fstat(fd.get(), &info) != 0) return abandon(), nullptr;
        auto mount = mountIdentityAt(fd.get(), "");
        if (!mount) return abandon(), nullptr;
        {
            std::lock_guard lock(mutex_);
            if (!mount_) {
                mount_ = *mount;
            } else if (isOtherMount(*mount_, *mount)) {
                abandoned_ = true;
                return nullptr;
            }
            found_.push_back(Met::of(info));
        }
        return std::make_shared<const UniqueFd>(std::move(fd));
    }

    void walk(const Holder& directory) {
        if (abandoned_) return;
        std::vector<DirectoryEntry> entries;
        if (readDirectoryEntries(directory->get(), entries) != 0) return abandon();
        forEachChunk(entries.size(), pool_, walkPoolSize(),
                     [&](size_t begin, size_t end) { look(directory, entries, begin, end); });
    }

    void look(const Holder& directory, const std::vector<DirectoryEntry>& entries, size_t begin, size_t end) {
        std::vector<Met> met;
        met.reserve(end - begin);
        for (size_t i = begin; i < end && !abandoned_; ++i) {
            const DirectoryEntry& entry = entries[i];
            struct stat info;
            if (fstatat(directory->get(), entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
                return abandon();
            bool isDirectory = S_ISDIR(info.st_mode);
            if (entry.type != DT_UNKNOWN && (entry.type == DT_DIR) != isDirectory) return abandon();
            if (!isDirectory) {
                met.push_back(Met::of(info));
                continue;
            }
            group_.submit([this, directory, name = entry.name] {
                if (abandoned_) return;
                if (auto child = open(directory->get(), name)) walk(child);
            });
        }
        std::lock_guard lock(mutex_);
        found_.insert(found_.end(), met.begin(), met.end());
    }

    std::atomic<bool> abandoned_{false};
    std::mutex mutex_;
    std::optional<MountIdentity> mount_;
    std::vector<Met> found_;
    WorkPool& pool_;
    // Last, so its destructor waits for running tasks before the members they use are gone.
    WorkGroup group_;
};

}  // namespace

std::optional<DeletionReport> planWholeTreeInParallel(int parent, const std::string& name,
                                                      const std::string& caller, InodeLedger& ledger) {
    ParallelPlan plan(WorkPool::shared());
    if (!plan.run(parent, name)) return std::nullopt;
    // Each inode counts once whichever name of it the pool met first: the sums do not depend on it.
    DeletionReport report{.removed = {caller}};
    for (const auto& met : plan.found()) report.removedSize += ledger.record(met.status(), true);
    report.removedItemCount = plan.found().size();
    return report;
}

}  // namespace tarnwick
