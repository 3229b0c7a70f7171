#include "trash/TrashSession.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <unistd.h>

#include <cerrno>

#include "platform/FolderOpening.h"
#include "platform/SystemError.h"
#include "trash/EntryIdentity.h"
#include "trash/TrashInfo.h"

namespace tarnwick {

namespace {

const std::string kOtherFilesystem =
    ": cannot go to the Trash: no trash on its filesystem takes it by rename, and a copy across "
    "filesystems is not used";
const std::string kCannotGo = ": cannot go to the Trash: ";

}  // namespace

TrashSession::TrashSession(UserLocations locations, TrashJournal journal, std::string description,
                           std::time_t now, StageHook hook)
    : locations_(std::move(locations)), journal_(std::move(journal)), hook_(std::move(hook)) {
    operation_.date = trashDeletionDate(now);
    operation_.description = std::move(description);
}

TrashSession::~TrashSession() { (void)finish(); }

// The mount of the deepest folder of `path` that exists.
static std::optional<MountIdentity> mountOfNearest(std::string path) {
    while (true) {
        if (auto mount = mountIdentityAt(AT_FDCWD, path.c_str())) return mount;
        if (path == "/" || path.empty()) return std::nullopt;
        path = path.substr(0, std::max<size_t>(path.rfind('/'), 1));
    }
}

std::variant<std::shared_ptr<const TrashBin>, std::string> TrashSession::binFor(int holder,
                                                                                const std::string& name,
                                                                                const std::string& path,
                                                                                bool create) {
    auto mount = mountIdentityAt(holder, name.c_str());
    if (!mount) return pathFailure(path, errno);
    auto key = std::make_pair(mount->device, mount->mountId);
    if (auto found = bins_.find(key); found != bins_.end()) return found->second;

    std::string homeTrash = locations_.dataHome + "/Trash";
    if (!create) {
        // Where the home trash is or would be made.
        auto home = mountOfNearest(homeTrash);
        if (home && !isOtherMount(*home, *mount)) {
            if (const auto& problem = homeProblem()) return path + kCannotGo + *problem;
            return std::shared_ptr<const TrashBin>();
        }
        std::string topdir = TrashBin::mountTopFolder(path.substr(0, std::max<size_t>(path.rfind('/'), 1)));
        std::string uid = std::to_string(geteuid());
        std::string base = topdir == "/" ? std::string() : topdir;
        for (const auto& location : {base + "/.Trash/" + uid, base + "/.Trash-" + uid}) {
            auto existing = TrashBin::existing(location, topdir);
            if (auto* bin = std::get_if<TrashBin>(&existing); bin && !isOtherMount(bin->mount(), *mount))
                return std::shared_ptr<const TrashBin>();
        }
        if (faccessat(AT_FDCWD, topdir.c_str(), W_OK, AT_EACCESS) == 0)
            return std::shared_ptr<const TrashBin>();
        return path + kOtherFilesystem;
    }
    // The home trash takes what lies on its filesystem, or nothing there goes: never another trash.
    auto homeMount = mountOfNearest(homeTrash);
    if (homeMount && !isOtherMount(*homeMount, *mount)) {
        if (const auto& problem = homeProblem()) return path + kCannotGo + *problem;
        auto home = TrashBin::home(locations_);
        if (auto* error = std::get_if<std::string>(&home)) return path + kCannotGo + *error;
        auto& bin = std::get<TrashBin>(home);
        if (isOtherMount(bin.mount(), *mount)) return path + kOtherFilesystem;
        return bins_[key] = std::make_shared<const TrashBin>(std::move(bin));
    }
    std::string parent = path.substr(0, std::max<size_t>(path.rfind('/'), 1));
    std::string topdir = TrashBin::mountTopFolder(parent);
    auto onMount = TrashBin::onMount(topdir);
    auto* bin = std::get_if<TrashBin>(&onMount);
    if (bin == nullptr || isOtherMount(bin->mount(), *mount)) return path + kOtherFilesystem;
    return bins_[key] = std::make_shared<const TrashBin>(std::move(*bin));
}

const std::optional<std::string>& TrashSession::homeProblem() {
    // Looked at once a session: a plan asks for every entry.
    if (!homeProblem_) homeProblem_ = TrashBin::homeProblem(locations_.dataHome + "/Trash");
    return *homeProblem_;
}

std::optional<std::string> TrashSession::refusal(int holder, const std::string& name,
                                                 const std::string& path) {
    std::lock_guard guard(mutex_);
    // What the run would meet first: without a journal nothing moves.
    if (!journalProblem_) journalProblem_ = unusableFolder(journal_.folder());
    if (*journalProblem_)
        return path + kCannotGo + "its journal cannot be written (" + **journalProblem_ + ")";
    auto bin = binFor(holder, name, path, false);
    if (auto* error = std::get_if<std::string>(&bin)) return *error;
    return std::nullopt;
}

std::variant<TrashDestination::Placement, std::string> TrashSession::place(int holder,
                                                                           const std::string& name,
                                                                           const std::string& path,
                                                                           bool mirrored) {
    std::lock_guard guard(mutex_);
    if (!recovered_) {
        recovered_ = true;
        journal_.recover();
    }
    auto chosen = binFor(holder, name, path, true);
    if (auto* error = std::get_if<std::string>(&chosen)) return *error;
    auto bin = std::get<std::shared_ptr<const TrashBin>>(chosen);
    if (!begun_) {
        begun_ = true;
        journalError_ = journal_.begin(operation_, lock_, record_);
    }
    if (journalError_) return path + kCannotGo + "its journal cannot be written (" + *journalError_ + ")";
    TrashedEntry entry{path, bin->location(), bin->topdir(), "", 0, mirrored, TrashedEntry::State::pending};
    entry.index = operation_.entries.size();
    // A mirror folder is made later; a whole entry is known now, and recovery will look for it.
    if (!mirrored) entry.identity = identityBeneath(holder, name);
    operation_.entries.push_back(entry);
    Placement placement{bin->filesFd(), "", "", entry.index};
    // Pending before its info file exists: recovery knows what to look for.
    if (!record(entry.index)) {
        operation_.entries.pop_back();
        return path + kCannotGo + "its journal cannot be written (" + *journalError_ + ")";
    }
    if (auto error = bin->reserve(name, {bin->storedPath(path), operation_.date}, placement.name)) {
        operation_.entries.back().state = TrashedEntry::State::emptied;
        (void)record(entry.index);
        return *error;
    }
    placement.path = bin->filesPath(placement.name);
    placedIn_[entry.index] = bin;
    if (hook_) hook_("reserved");
    return placement;
}

void TrashSession::moved(const Placement& placement, std::int64_t size, bool isFolder) {
    if (hook_) hook_("moved");
    std::lock_guard guard(mutex_);
    auto& entry = operation_.entries[placement.index];
    entry.name = placement.name;
    entry.state = TrashedEntry::State::moved;
    entry.size = size;
    // What restore and emptying will ask for: what now stands under the name.
    entry.identity = identityBeneath(placement.folder, placement.name, &entry.changed);
    if (isFolder) placedIn_.at(placement.index)->recordDirectorySize(placement.name, size);
    (void)record(placement.index);
}

void TrashSession::failed(const Placement& placement) {
    binOf(placement.index)->discard(placement.name);
    std::lock_guard guard(mutex_);
    operation_.entries[placement.index].state = TrashedEntry::State::emptied;
    (void)record(placement.index);
}

std::shared_ptr<const TrashBin> TrashSession::binOf(size_t index) {
    std::lock_guard guard(mutex_);
    return placedIn_.at(index);
}

bool TrashSession::record(size_t index) {
    if (!begun_ || journalError_) return false;
    journalError_ = journal_.append(record_.get(), operation_.number, operation_.entries[index]);
    return !journalError_;
}

const TrashOperation& TrashSession::finish() {
    std::lock_guard guard(mutex_);
    if (finished_) return operation_;
    finished_ = true;
    // Entries that did not move are no part of the record.
    std::erase_if(operation_.entries,
                  [](const TrashedEntry& entry) { return entry.state != TrashedEntry::State::moved; });
    if (begun_) {
        operation_.finished = true;
        if (!journalError_) journalError_ = journal_.appendFinished(record_.get(), operation_.number);
        record_.reset();
        journal_.release(operation_.number, lock_);
    }
    return operation_;
}

TrashOperation TrashSession::operation() const {
    std::lock_guard guard(mutex_);
    return operation_;
}

std::optional<std::string> TrashSession::journalError() const {
    std::lock_guard guard(mutex_);
    return journalError_;
}

}  // namespace tarnwick
