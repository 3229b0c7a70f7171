#include "deletion/TreeWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#include "deletion/FolderOutcomes.h"
#include "deletion/PreservationReasons.h"
#include "platform/DirectoryEntries.h"
#include "platform/OpenFolderFlags.h"
#include "platform/PathText.h"
#include "platform/SystemError.h"
#include "platform/UniqueFd.h"

namespace tarnwick {

namespace {

// What openDirectory answers for a directory on another mount: kept, never listed.
constexpr int kOtherMount = -1;
// What openDirectory answers for a directory that is not the one expected: left alone.
constexpr int kChanged = -2;

// One directory the walk stands in: its name, what is left to visit, what happened inside.
struct Frame {
    UniqueFd fd;
    dev_t device = 0;
    ino_t inode = 0;
    std::uint64_t freed = 0;  // a run's: what removing this directory gives back
    std::string name;
    std::vector<DirectoryEntry> entries;
    size_t next = 0;
    size_t pathLength = 0;  // the length of the walk's path at this directory
    bool mayHoldExplicit = false;
    WalkOutcomes::Folder folder = 0;  // this directory in the walk's record
    WalkOutcomes::Mark mark;          // the record before this directory was entered
    bool mayHoldTaken = false;        // a plan's: an earlier target may take entries in here
    FolderOutcomes outcomes;
    ByteSizes kept;  // a plan's: what stays inside this directory
};

// How a finished directory ends up in its parent.
enum class Fate { removed, keptAsUncertain, kept };

class Walker {
public:
    Walker(int parent, const std::string& canonical, const std::string& caller, const WalkPolicy& policy,
           InodeLedger* plan)
        : rootParent_(parent),
          canonical_(canonical),
          caller_(caller),
          policy_(policy),
          plan_(plan),
          path_(canonical) {
        if (policy.mount != nullptr) mount_ = *policy.mount;
    }

    DeletionReport run(const std::string& name) {
        Frame top;
        if (int error = openDirectory(rootParent_, name, top, policy_.expected)) {
            if (error == ENOENT) return {};
            if (error == kOtherMount) return keptTarget(kReasonOtherFilesystem);
            if (error == kChanged || (policy_.expected != nullptr && (error == ENOTDIR || error == ELOOP)))
                return {.failures = {changedSincePlan(caller_)}};
            if (error != ENOTDIR && error != ELOOP) return failureReport(error);
            // Swapped for a file or a link since it was examined: not descended.
            return removeOrKeepTarget(name);
        }
        top.name = name;
        top.pathLength = path_.size();
        top.mayHoldExplicit = holdsExplicitInside(path_);
        top.mark = record_.mark();
        top.folder = record_.root(caller_);
        top.mayHoldTaken = planning() && plan_->mayHoldTaken(path_);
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
        final_.removedItemCount = removedCount_;
        final_.freedOnDisk = freed_;
        if (planning()) final_.removedSize = removedSize_;
        return std::move(final_);
    }

    /// A plan's: everything the walked directory keeps, itself included when it stays.
    [[nodiscard]] const ByteSizes& keptTotal() const { return keptTotal_; }

private:
    [[nodiscard]] bool shield() const { return policy_.preserveCredentials; }
    [[nodiscard]] bool planning() const { return plan_ != nullptr; }

    // A plan's size of `name` inside `directory`, recorded in the ledger as removed or kept.
    ByteSizes sizeOf(int directory, const std::string& name, bool removing) {
        struct stat info;
        if (!planning() || fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return {};
        return plan_->record(info, removing);
    }
    ByteSizes sizeOfOpen(int fd, bool removing) {
        struct stat info;
        if (!planning() || fstat(fd, &info) != 0) return {};
        return plan_->record(info, removing);
    }

    // A plan's look into a folder the Shield keeps whole: its size and the credentials in it.
    ByteSizes survey(int directory, const std::string& name, const std::string& callerPath) {
        if (!planning()) return {};
        WalkPolicy looking = policy_;
        looking.mount = mount_ ? &*mount_ : nullptr;
        KeptTreeSurvey found = surveyKeptDirectory(directory, name, path_, callerPath, looking, *plan_);
        final_.credentialsInside.insert(found.credentials.begin(), found.credentials.end());
        return found.size;
    }
    [[nodiscard]] std::string callerForm() const { return caller_ + path_.substr(canonical_.size()); }

    DeletionReport failureReport(int error) const { return {.failures = {pathFailure(caller_, error)}}; }

    DeletionReport keptTarget(std::string_view reason, ByteSizes size = {}) {
        DeletionReport report{.preserved = {caller_}};
        report.preservationReasons.emplace(caller_, reason);
        if (planning()) report.preservedSizes.emplace(caller_, size);
        keptTotal_ = size;
        return report;
    }

    DeletionReport removeOrKeepTarget(const std::string& name) {
        if (policy_.preserveUnrecognized)
            return keptTarget(kReasonUncertainData, sizeOf(rootParent_, name, false));
        if (planning()) {
            DeletionReport report{.removed = {caller_}, .removedItemCount = 1};
            report.removedSize = sizeOf(rootParent_, name, true);
            return report;
        }
        std::uint64_t freed = freedByUnlinking(rootParent_, name);
        if (unlinkat(rootParent_, name.c_str(), 0) == 0)
            return {.removed = {caller_}, .removedItemCount = 1, .freedOnDisk = freed};
        return errno == ENOENT ? DeletionReport{} : failureReport(errno);
    }

    // What unlinking `name` inside `directory` would give back, read right before.
    static std::uint64_t freedByUnlinking(int directory, const std::string& name) {
        struct stat info;
        return fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 ? freedByRemoving(info) : 0;
    }

    [[nodiscard]] bool holdsExplicitInside(const std::string& directory) const {
        if (!shield() || policy_.explicitCredentials == nullptr) return false;
        for (const auto& credential : *policy_.explicitCredentials) {
            if (isBelow(credential, directory)) return true;
        }
        return false;
    }

    // Opens and lists a directory, unless it lies on another mount or is not the `expected` one.
    // 0, kOtherMount, kChanged, or an errno.
    int openDirectory(int parent, const std::string& name, Frame& frame,
                      const TargetIdentity* expected = nullptr) {
        UniqueFd fd(openat(parent, name.c_str(), kOpenFolder));
        struct stat info;
        if (!fd.valid() || fstat(fd.get(), &info) != 0) return errno;
        if (expected != nullptr && targetIdentityOf(info) != *expected) return kChanged;
        auto mount = mountIdentityAt(fd.get(), "");
        if (!mount) return errno;
        if (!mount_) {
            mount_ = *mount;
        } else if (isOtherMount(*mount_, *mount)) {
            return kOtherMount;
        }
        frame.device = info.st_dev;
        frame.inode = info.st_ino;
        frame.freed = freedByRemoving(info);
        if (int error = readDirectoryEntries(fd.get(), frame.entries)) return error;
        if (policy_.afterOpeningDirectory) policy_.afterOpeningDirectory(callerForm());
        frame.fd = std::move(fd);
        return 0;
    }

    void push(Frame frame) {
        stack_.push_back(std::move(frame));
        size_t depth = stack_.size() - 1;
        size_t limit = std::max<size_t>(policy_.maxOpenDirectories, 2);
        if (depth >= limit) stack_[depth - limit].fd.reset();
    }

    void fail(size_t index, int error) {
        record_.addFailure(pathFailure(callerForm(), error));
        stack_[index].outcomes.anyFailed = true;
    }

    void keep(size_t index, const std::string& name, std::string reason, bool isProtected,
              ByteSizes size = {}) {
        Frame& frame = stack_[index];
        std::optional<ByteSizes> sized;
        if (planning()) {
            frame.kept += size;
            sized = size;
        }
        record_.addKept(frame.folder, name, std::move(reason), sized);
        frame.outcomes.anyKept = true;
        frame.outcomes.keepsProtected |= isProtected;
    }

    void removed(size_t index, const std::string& name, ByteSizes size = {}, std::uint64_t freed = 0) {
        ++removedCount_;
        freed_ += freed;
        removedSize_ += size;
        // With the Shield off only the target is ever listed, so names inside are not kept.
        if (!shield()) return;
        record_.addRemoved(stack_[index].folder, name);
        stack_[index].outcomes.anyRemoved = true;
    }

    void removeOrKeepFile(size_t index, const std::string& name) {
        int directory = stack_[index].fd.get();
        if (policy_.preserveUnrecognized)
            return keep(index, name, std::string(kReasonUncertainData), false,
                        sizeOf(directory, name, false));
        if (planning()) return removed(index, name, sizeOf(directory, name, true));
        std::uint64_t freed = freedByUnlinking(directory, name);
        if (unlinkat(directory, name.c_str(), 0) == 0) {
            removed(index, name, {}, freed);
        } else if (errno != ENOENT) {
            fail(index, errno);
        }
    }

    // Why the Shield keeps `entry` inside stack_[index], whose path is in path_; none when it goes.
    std::optional<std::string> protection(size_t index, const DirectoryEntry& entry) const {
        const Frame& frame = stack_[index];
        if (auto reason = policy_.matcher->credentialEntryReason(frame.name, entry.name)) {
            return credentialPreservationReason(*reason);
        }
        if (frame.mayHoldExplicit && policy_.explicitCredentials->count(path_) > 0) {
            return std::string(kReasonExplicitCredential);
        }
        if (auto reason = policy_.matcher->contentReason(frame.fd.get(), entry.name, entry.type))
            return credentialPreservationReason(*reason);
        return std::nullopt;
    }

    // A plan's: what an earlier target of the same plan removes is no longer there for this one.
    [[nodiscard]] bool takenEarlier(size_t index, const std::string& name) const {
        struct stat info;
        return stack_[index].mayHoldTaken &&
               fstatat(stack_[index].fd.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
               plan_->takenEarlier(info);
    }

    void visit(size_t index, const DirectoryEntry& entry) {
        if (takenEarlier(index, entry.name)) return;
        int directory = stack_[index].fd.get();
        if (shield()) {
            if (auto reason = protection(index, entry))
                return keep(index, entry.name, std::move(*reason), true, keptEntrySize(index, entry));
        }
        unsigned char type = entry.type;
        if (type == DT_UNKNOWN) {
            if (!shield() && !planning()) {
                std::uint64_t freed = freedByUnlinking(directory, entry.name);
                if (unlinkat(directory, entry.name.c_str(), 0) == 0)
                    return removed(index, entry.name, {}, freed);
                if (errno == ENOENT) return;
                if (errno != EISDIR && errno != EPERM) return fail(index, errno);
                type = DT_DIR;
            } else {
                int error = 0;
                auto found = entryType(directory, entry, error);
                if (!found) return error == ENOENT ? void() : fail(index, error);
                type = *found == DT_DIR ? DT_DIR : DT_REG;
            }
        }
        if (type == DT_DIR) {
            Frame child;
            int error = openDirectory(directory, entry.name, child);
            if (error == 0) {
                child.name = entry.name;
                child.pathLength = path_.size();
                child.mayHoldExplicit = stack_[index].mayHoldExplicit && holdsExplicitInside(path_);
                child.mark = record_.mark();
                child.folder = record_.folder(stack_[index].folder, entry.name);
                child.mayHoldTaken = stack_[index].mayHoldTaken && plan_->mayHoldTaken(path_);
                return push(std::move(child));
            }
            if (error == ENOENT) return;  // gone meanwhile: nothing left to do
            if (error == kOtherMount)
                return keep(index, entry.name, std::string(kReasonOtherFilesystem), true);
            if (error != ENOTDIR && error != ELOOP) return fail(index, error);
            // Swapped for a file or a link since it was listed: not descended.
        }
        removeOrKeepFile(index, entry.name);
    }

    // A plan's size of an entry the Shield keeps: a folder with everything in it.
    ByteSizes keptEntrySize(size_t index, const DirectoryEntry& entry) {
        if (!planning()) return {};
        int directory = stack_[index].fd.get();
        int error = 0;
        bool isDirectory = entryType(directory, entry, error) == DT_DIR;
        if (!isDirectory) return sizeOf(directory, entry.name, false);
        return survey(directory, entry.name, callerForm());
    }

    // The descriptor of the directory holding stack_[index], re-opened through ".." if it was given
    // back, and only if it is still the same directory. -1 when it moved away meanwhile. A directory
    // removed by someone else still leads to its former parent, so a vanished chain is walked back.
    int holderOf(size_t index) {
        if (index == 0) return rootParent_;
        Frame& holder = stack_[index - 1];
        if (holder.fd.valid()) return holder.fd.get();
        UniqueFd reopened(openat(stack_[index].fd.get(), "..", kOpenFolder));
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

        FolderOutcomes& inside = frame.outcomes;
        Fate fate = Fate::kept;
        if (!inside.anyKept && !inside.anyFailed) {
            if (planning()) {
                ++removedCount_;
                removedSize_ += sizeOfOpen(frame.fd.get(), true);
                fate = Fate::removed;
            } else if (unlinkat(holder, frame.name.c_str(), AT_REMOVEDIR) == 0) {
                ++removedCount_;
                freed_ += frame.freed;
                fate = Fate::removed;
            } else if (errno == ENOENT && directoryWasRemoved(frame.fd.get())) {
                fate = Fate::removed;  // removed by someone else: gone all the same
            } else {
                int error = errno;
                record_.addFailure(pathFailure(callerForm(), error));
                inside.anyFailed = true;
            }
        } else if (shield() && !inside.anyRemoved && !inside.anyFailed && !inside.keepsProtected) {
            fate = Fate::keptAsUncertain;
        }
        if (planning() && fate != Fate::removed) frame.kept += sizeOfOpen(frame.fd.get(), false);
        settle(frame, fate);
    }

    // Hands a finished directory's outcome to its parent, or makes it the walk's answer.
    void settle(Frame& frame, Fate fate) {
        if (stack_.empty()) {
            // What surveys found inside kept folders stays with the answer.
            auto credentials = std::move(final_.credentialsInside);
            switch (fate) {
                case Fate::removed: final_ = {.removed = {caller_}}; break;
                case Fate::keptAsUncertain: final_ = keptTarget(kReasonUncertainData, frame.kept); break;
                case Fate::kept:
                    final_ = std::move(record_).report();
                    keptTotal_ = frame.kept;
                    break;
            }
            final_.credentialsInside = std::move(credentials);
            return;
        }
        size_t parent = stack_.size() - 1;
        switch (fate) {
            case Fate::removed:
                // What it held went with it: only its own name is listed.
                record_.rollBack(frame.mark);
                if (shield()) {
                    record_.addRemoved(stack_[parent].folder, std::move(frame.name));
                    stack_[parent].outcomes.anyRemoved = true;
                }
                break;
            case Fate::keptAsUncertain:
                record_.rollBack(frame.mark);
                keep(parent, frame.name, std::string(kReasonUncertainData), false, frame.kept);
                break;
            case Fate::kept:
                stack_[parent].kept += frame.kept;
                stack_[parent].outcomes.absorb(frame.outcomes);
                break;
        }
    }

    // The directories above `index` moved while the walk was inside them: stop, keeping what was
    // done, and say which directory could not be found again.
    void abandon(size_t index) {
        path_.resize(stack_[index - 1].pathLength);
        record_.addFailure(pathFailure(callerForm(), ENOENT));
        final_ = std::move(record_).report();
        stack_.clear();
    }

    int rootParent_;
    const std::string& canonical_;
    const std::string& caller_;
    const WalkPolicy& policy_;
    InodeLedger* plan_;
    std::optional<MountIdentity> mount_;
    std::vector<Frame> stack_;
    WalkOutcomes record_;
    std::string path_;
    DeletionReport final_;
    std::uint64_t removedCount_ = 0;
    std::uint64_t freed_ = 0;  // a run's: what the disk got back
    ByteSizes removedSize_;
    ByteSizes keptTotal_;
};

}  // namespace

bool directoryWasRemoved(int fd) {
    struct stat info;
    return fstat(fd, &info) == 0 && info.st_nlink == 0;
}

KeptTreeSurvey surveyKeptDirectory(int parent, const std::string& name, const std::string& canonical,
                                   const std::string& caller, const WalkPolicy& policy, InodeLedger& plan) {
    WalkPolicy looking = policy;
    looking.preserveCredentials = true;
    looking.preserveUnrecognized = true;
    looking.afterOpeningDirectory = nullptr;
    looking.expected = nullptr;
    Walker walker(parent, canonical, caller, looking, &plan);
    DeletionReport found = walker.run(name);
    KeptTreeSurvey survey{walker.keptTotal(), std::move(found.credentialsInside)};
    for (const auto& [path, reason] : found.preservationReasons) {
        if (reason != kReasonUncertainData && reason != kReasonOtherFilesystem)
            survey.credentials.emplace(path, reason);
    }
    return survey;
}

DeletionReport walkDirectory(int parent, const std::string& name, const std::string& canonical,
                             const std::string& caller, const WalkPolicy& policy, InodeLedger* plan) {
    return Walker(parent, canonical, caller, policy, plan).run(name);
}

}  // namespace tarnwick
