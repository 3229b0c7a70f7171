#include "trash/TrashJournal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>

#include "platform/DirectoryEntries.h"
#include "platform/FolderOpening.h"
#include "platform/FullWrite.h"
#include "platform/SmallFile.h"
#include "platform/SystemError.h"
#include "platform/UserLocations.h"
#include "trash/EntryIdentity.h"
#include "trash/JournalRecord.h"
#include "trash/TrashBin.h"
#include "trash/TrashInfo.h"

namespace tarnwick {

namespace {

constexpr size_t kMaximumRecordBytes = 64 << 20;
constexpr int kRecordFlags = O_NOFOLLOW | O_CLOEXEC;

// The operation number of a record file name "N.json"; none for anything else.
std::optional<int> recordNumber(const std::string& name) {
    if (name.size() < 6 || name.size() > 14 || name.compare(name.size() - 5, 5, ".json") != 0)
        return std::nullopt;
    int number = 0;
    for (size_t i = 0; i + 5 < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return std::nullopt;
        number = number * 10 + (name[i] - '0');
    }
    if (number <= 0 || name[0] == '0') return std::nullopt;
    return number;
}

// Whether `candidate` is a name the trash may have chosen for `base`: itself or "base.N".
bool isNameFor(const std::string& candidate, const std::string& base) {
    if (candidate == base) return true;
    if (candidate.size() <= base.size() + 1 || candidate.compare(0, base.size(), base) != 0 ||
        candidate[base.size()] != '.')
        return false;
    return std::all_of(candidate.begin() + static_cast<long>(base.size()) + 1, candidate.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// Settles one entry cut short between its info file and its move: moved only where what its
// trash holds under the name is what was about to move.
void settle(TrashedEntry& entry, const std::string& date, const std::string& base) {
    auto opened = TrashBin::existing(entry.trash, entry.topdir);
    auto* bin = std::get_if<TrashBin>(&opened);
    if (bin == nullptr) {
        entry.state = TrashedEntry::State::emptied;  // no trash, so no half entry either
        return;
    }
    std::string stored = bin->storedPath(entry.original);
    for (const auto& name : bin->infoNames()) {
        if (!isNameFor(name, base)) continue;
        auto info = bin->readInfo(name);
        if (!info || info->path != stored || info->deletionDate != date) continue;
        std::int64_t changed = 0;
        auto present = identityBeneath(bin->filesFd(), name, &changed);
        if (!present) {
            if (errno == ENOENT) bin->discard(name);
            continue;
        }
        if (entry.identity && *present == *entry.identity) {
            entry.name = name;
            entry.changed = changed;
            entry.state = TrashedEntry::State::moved;
            return;
        }
        if (!entry.identity && entry.mirrored) {
            // A mirror folder is made in the trash: nothing proves it is the one. Listed, never acted on.
            entry.name = name;
            entry.state = TrashedEntry::State::moved;
            return;
        }
    }
    entry.state = TrashedEntry::State::emptied;
}

}  // namespace

std::string UnreadableRecord::message() const {
    return "journal record " + std::to_string(number) + " cannot be read: " + reason +
           "; its entries are left in the Trash";
}

std::vector<std::string> JournalContents::problems() const {
    std::vector<std::string> messages;
    for (const auto& record : unreadable) messages.push_back(record.message());
    return messages;
}

bool TrashOperation::hasEntriesInTrash() const {
    return std::any_of(entries.begin(), entries.end(),
                       [](const TrashedEntry& entry) { return entry.state == TrashedEntry::State::moved; });
}

std::int64_t TrashOperation::sizeInTrash() const {
    std::int64_t total = 0;
    for (const auto& entry : entries) {
        if (entry.state == TrashedEntry::State::moved) total += entry.size;
    }
    return total;
}

TrashJournal TrashJournal::forUser(const UserLocations& locations) {
    return TrashJournal(defaultFolder(locations), locations.dataHome + "/Trash");
}

std::string TrashJournal::defaultFolder(const UserLocations& locations) {
    return locations.stateHome + "/tarnwick/trash";
}

std::string TrashJournal::recordPath(int number) const {
    return folder_ + "/" + std::to_string(number) + ".json";
}

std::optional<std::string> TrashJournal::begin(TrashOperation& operation, UniqueFd& lock,
                                               UniqueFd& record) const {
    auto folder = openFolder(folder_, true, 0700);
    if (auto* error = std::get_if<std::string>(&folder)) return *error;
    int folderFd = std::get<UniqueFd>(folder).get();
    int number = 1;
    std::vector<DirectoryEntry> entries;
    (void)listFolder(folderFd, entries);
    for (const auto& entry : entries) {
        if (auto existing = recordNumber(entry.name)) number = std::max(number, *existing + 1);
    }
    for (;; ++number) {
        // Locked before the record exists, so recovery never takes a starting record for one cut short.
        std::string lockName = std::to_string(number) + ".lock";
        UniqueFd held(openat(folderFd, lockName.c_str(), O_RDWR | O_CREAT | kRecordFlags, 0600));
        if (held.valid() && flock(held.get(), LOCK_EX | LOCK_NB) != 0) continue;  // a running operation's
        std::string name = std::to_string(number) + ".json";
        UniqueFd fd(
            openat(folderFd, name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | kRecordFlags, 0600));
        if (!fd.valid()) {
            int error = errno;
            // Held by nobody: the lock file of a record that is there already goes again.
            if (held.valid()) (void)unlinkat(folderFd, lockName.c_str(), 0);
            if (error == EEXIST) continue;
            return pathFailure(recordPath(number), error);
        }
        operation.number = number;
        if (!writeAll(fd.get(), journalHeaderLine(operation))) {
            int error = errno;
            (void)unlinkat(folderFd, name.c_str(), 0);
            return pathFailure(recordPath(number), error);
        }
        lock = std::move(held);
        record = std::move(fd);
        return std::nullopt;
    }
}

std::optional<std::string> TrashJournal::openRecord(int number, UniqueFd& record) const {
    auto folder = openFolder(folder_, false);
    if (auto* error = std::get_if<std::string>(&folder)) return *error;
    std::string name = std::to_string(number) + ".json";
    UniqueFd fd(openat(std::get<UniqueFd>(folder).get(), name.c_str(), O_RDWR | O_APPEND | kRecordFlags));
    struct stat info;
    if (!fd.valid() || fstat(fd.get(), &info) != 0) return pathFailure(recordPath(number), errno);
    if (!S_ISREG(info.st_mode)) return pathFailure(recordPath(number), EINVAL);
    // A last line without its newline was cut short: what comes next starts on a line of its own.
    off_t end = info.st_size;
    char last = '\n';
    while (end > 0 && pread(fd.get(), &last, 1, end - 1) == 1 && last != '\n') --end;
    if (end != info.st_size && ftruncate(fd.get(), end) != 0) return pathFailure(recordPath(number), errno);
    record = std::move(fd);
    return std::nullopt;
}

std::optional<std::string> TrashJournal::append(int record, int number, const TrashedEntry& entry) const {
    // Not synced: the page cache survives a crash of the process, which is what the order of
    // record, info file and rename guards against; a sync per entry would cost more than the move.
    if (!writeAll(record, journalEntryLine(entry))) return pathFailure(recordPath(number), errno);
    return std::nullopt;
}

std::optional<std::string> TrashJournal::appendFinished(int record, int number) const {
    if (!writeAll(record, journalFinishedLine())) return pathFailure(recordPath(number), errno);
    return std::nullopt;
}

JournalContents TrashJournal::read() const {
    JournalContents contents;
    auto folder = openFolder(folder_, false);
    auto* fd = std::get_if<UniqueFd>(&folder);
    if (fd == nullptr) return contents;
    std::vector<DirectoryEntry> entries;
    (void)readDirectoryEntries(fd->get(), entries);
    for (const auto& entry : entries) {
        auto number = recordNumber(entry.name);
        if (!number) continue;
        auto text = readSmallRegularFile(folder_ + "/" + entry.name, kMaximumRecordBytes);
        if (!text) {
            contents.unreadable.push_back({*number, "it is not a regular file of at most 64 MB", {}});
            continue;
        }
        RecordReading reading = readJournalRecord(*text, *number);
        if (reading.operation) {
            contents.operations.push_back(std::move(*reading.operation));
        } else {
            contents.unreadable.push_back({*number, reading.error, std::move(reading.partial)});
        }
    }
    std::sort(contents.operations.begin(), contents.operations.end(),
              [](const TrashOperation& a, const TrashOperation& b) { return a.number < b.number; });
    std::sort(contents.unreadable.begin(), contents.unreadable.end(),
              [](const UnreadableRecord& a, const UnreadableRecord& b) { return a.number < b.number; });
    return contents;
}

bool TrashJournal::isRunning(int number) const {
    UniqueFd fd(open((folder_ + "/" + std::to_string(number) + ".lock").c_str(), O_RDONLY | kRecordFlags));
    if (!fd.valid()) return false;
    if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK;
    (void)flock(fd.get(), LOCK_UN);
    return false;
}

void TrashJournal::release(int number, UniqueFd& lock) const {
    (void)unlink((folder_ + "/" + std::to_string(number) + ".lock").c_str());
    lock.reset();
}

void TrashJournal::recover() const {
    for (auto& operation : operations()) {
        if (operation.finished || operation.legacy || isRunning(operation.number)) continue;
        UniqueFd record;
        if (openRecord(operation.number, record)) continue;
        for (auto& entry : operation.entries) {
            if (entry.state != TrashedEntry::State::pending) continue;
            settle(entry, operation.date,
                   TrashBin::entryBase(entry.original.substr(entry.original.rfind('/') + 1)));
            (void)append(record.get(), operation.number, entry);
        }
        (void)appendFinished(record.get(), operation.number);
    }
}

}  // namespace tarnwick
