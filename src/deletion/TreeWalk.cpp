#include "deletion/TreeWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/DirectoryEntries.h"
#include "platform/SystemError.h"
#include "platform/UniqueFd.h"

namespace tarnwick {

namespace {

constexpr int kOpenDirectory = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

struct Frame {
    UniqueFd fd;
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;
    std::vector<DirectoryEntry> entries;
    size_t next = 0;
    size_t pathLength = 0;
    bool mayHoldExplicit = false;
    DeletionReport report;
    bool preservedProtected = false;
    bool failed = false;
};

class Walker {
public:
    Walker(int parent, const std::string& canonical, const std::string& caller, const WalkPolicy& policy)
        : rootParent_(parent), canonical_(canonical), caller_(caller), policy_(policy), path_(canonical) {}

    DeletionReport run(const std::string& name) {
        Frame top;
        int error = 0;
        if (!openDirectory(rootParent_, name, top, error)) {
            if (error == ENOENT) return {};
            if (error != ENOTDIR && error != ELOOP) return failureReport(error);
            // Swapped for a file or a link since it was examined: not descended.
            return removeOrKeepTarget(name);
        }
        top.name = name;
        top.pathLength = path_.size();
        top.mayHoldExplicit = holdsExplicitInside(path_);
        push(std::move(top));
        while (!stack_.empty()) {
            size_t index = stack_.size() - 1;
            Frame& frame = stack_[index];
            if (frame.next < frame.entries.size()) {
                DirectoryEntry entry = std::move(frame.entries[frame.next++]);
                path_.resize(frame.pathLength);
                path_ += '/';
                path_ += entry.name;
                visit(index, entry);
            } else {
                finish(index);
            }
        }
        if (!policy_.preserveCredentials) {
            if (policy_.firstError != nullptr) *policy_.firstError = firstError_;
            return firstError_ == 0 ? DeletionReport{{caller_}, {}, {}} : failureReport(firstError_);
        }
        return std::move(final_);
    }

private:
    [[nodiscard]] bool shield() const { return policy_.preserveCredentials; }
    [[nodiscard]] std::string callerForm() const { return caller_ + path_.substr(canonical_.size()); }

    DeletionReport failureReport(int error) const { return {{}, {}, {pathFailure(caller_, error)}}; }

    DeletionReport removeOrKeepTarget(const std::string& name) {
        if (policy_.preserveUnrecognized) return {{}, {caller_}, {}};
        if (unlinkat(rootParent_, name.c_str(), 0) == 0) return {{caller_}, {}, {}};
        return errno == ENOENT ? DeletionReport{} : failureReport(errno);
    }

    [[nodiscard]] bool holdsExplicitInside(const std::string& directory) const {
        if (!shield() || policy_.explicitCredentials == nullptr) return false;
        for (const auto& credential : *policy_.explicitCredentials) {
            if (credential.size() > directory.size() + 1 && credential.compare(0, directory.size(), directory) == 0 &&
                credential[directory.size()] == '/') {
                return true;
            }
        }
        return false;
    }

    bool openDirectory(int parent, const std::string& name, Frame& frame, int& error) {
        UniqueFd fd(openat(parent, name.c_str(), kOpenDirectory));
        struct stat info;
        if (!fd.valid() || fstat(fd.get(), &info) != 0) {
            error = errno;
            return false;
        }
        frame.device = info.st_dev;
        frame.inode = info.st_ino;
        error = readDirectoryEntries(fd.get(), frame.entries);
        if (error != 0) return false;
        if (policy_.afterOpeningDirectory) policy_.afterOpeningDirectory(callerForm());
        frame.fd = std::move(fd);
        return true;
    }

    void push(Frame frame) {
        stack_.push_back(std::move(frame));
        size_t depth = stack_.size() - 1;
        size_t limit = std::max<size_t>(policy_.maxOpenDirectories, 2);
        if (depth >= limit) stack_[depth - limit].fd.reset();
    }

    void fail(size_t index, int error) {
        if (shield()) {
            stack_[index].report.failures.push_back(pathFailure(callerForm(), error));
        } else {
            if (firstError_ == 0) firstError_ = error;
            stack_[index].failed = true;
        }
    }

    void keep(size_t index, bool isProtected) {
        stack_[index].report.preserved.push_back(callerForm());
        stack_[index].preservedProtected |= isProtected;
    }

    void removeOrKeepFile(size_t index, const std::string& name) {
        if (policy_.preserveUnrecognized) return keep(index, false);
        if (unlinkat(stack_[index].fd.get(), name.c_str(), 0) == 0) {
            if (shield()) stack_[index].report.removed.push_back(callerForm());
        } else if (errno != ENOENT) {
            fail(index, errno);
        }
    }

    void visit(size_t index, const DirectoryEntry& entry) {
        int directory = stack_[index].fd.get();
        if (shield()) {
            bool isProtected =
                policy_.matcher->isCredentialName(entry.name) ||
                (stack_[index].mayHoldExplicit && policy_.explicitCredentials->count(path_) > 0);
            if (isProtected) return keep(index, true);
        }
        unsigned char type = entry.type;
        if (type == DT_UNKNOWN) {
            if (!shield()) {
                if (unlinkat(directory, entry.name.c_str(), 0) == 0 || errno == ENOENT) return;
                if (errno != EISDIR && errno != EPERM) return fail(index, errno);
                type = DT_DIR;
            } else {
                struct stat info;
                if (fstatat(directory, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
                    return errno == ENOENT ? void() : fail(index, errno);
                }
                type = S_ISDIR(info.st_mode) ? DT_DIR : DT_REG;
            }
        }
        if (type == DT_DIR) {
            Frame child;
            int error = 0;
            if (openDirectory(directory, entry.name, child, error)) {
                child.name = entry.name;
                child.pathLength = path_.size();
                child.mayHoldExplicit = stack_[index].mayHoldExplicit && holdsExplicitInside(path_);
                return push(std::move(child));
            }
            if (error == ENOENT) return;
            if (error != ENOTDIR && error != ELOOP) return fail(index, error);
            // Swapped for a file or a link since it was listed: not descended.
        }
        removeOrKeepFile(index, entry.name);
    }

    // The descriptor of the directory holding stack_[index], re-opened through ".." if it was given
    // back, and only if it is still the same directory. -1 when it moved away meanwhile.
    int holderOf(size_t index) {
        if (index == 0) return rootParent_;
        Frame& holder = stack_[index - 1];
        if (holder.fd.valid()) return holder.fd.get();
        UniqueFd reopened(openat(stack_[index].fd.get(), "..", kOpenDirectory));
        struct stat info;
        if (!reopened.valid() || fstat(reopened.get(), &info) != 0 || info.st_dev != holder.device ||
            info.st_ino != holder.inode) {
            return -1;
        }
        holder.fd = std::move(reopened);
        return holder.fd.get();
    }

    void finish(size_t index) {
        path_.resize(stack_[index].pathLength);
        int holder = holderOf(index);
        if (holder < 0) return abandon(index);
        Frame frame = std::move(stack_[index]);
        stack_.pop_back();
        frame.fd.reset();

        DeletionReport result;
        bool resultProtected = false;
        if (!shield()) {
            if (!frame.failed && unlinkat(holder, frame.name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
                if (firstError_ == 0) firstError_ = errno;
                frame.failed = true;
            }
            if (frame.failed && !stack_.empty()) stack_.back().failed = true;
            return;
        }
        auto& inside = frame.report;
        if (inside.preserved.empty() && inside.failures.empty()) {
            if (unlinkat(holder, frame.name.c_str(), AT_REMOVEDIR) == 0) {
                result.removed = {callerForm()};
            } else {
                result.removed = std::move(inside.removed);
                result.failures.push_back(pathFailure(callerForm(), errno));
            }
        } else if (inside.removed.empty() && inside.failures.empty() && !frame.preservedProtected) {
            result.preserved = {callerForm()};
        } else {
            result = std::move(inside);
            resultProtected = frame.preservedProtected;
        }
        if (stack_.empty()) {
            final_ = std::move(result);
        } else {
            stack_.back().report.merge(result);
            stack_.back().preservedProtected |= resultProtected;
        }
    }

    // The directories above `index` moved while the walk was inside them: stop, keeping what was
    // done, and say which directory could not be found again.
    void abandon(size_t index) {
        path_.resize(stack_[index - 1].pathLength);
        int error = ENOENT;
        DeletionReport collected;
        for (auto& frame : stack_) collected.merge(frame.report);
        collected.failures.push_back(pathFailure(callerForm(), error));
        if (firstError_ == 0) firstError_ = error;
        final_ = std::move(collected);
        stack_.clear();
    }

    int rootParent_;
    const std::string& canonical_;
    const std::string& caller_;
    const WalkPolicy& policy_;
    std::vector<Frame> stack_;
    std::string path_;
    DeletionReport final_;
    int firstError_ = 0;
};

}  // namespace

DeletionReport walkDirectory(int parent, const std::string& name, const std::string& canonical,
                             const std::string& caller, const WalkPolicy& policy) {
    return Walker(parent, canonical, caller, policy).run(name);
}

}  // namespace tarnwick
