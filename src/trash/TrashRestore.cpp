#include "trash/TrashRestore.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <set>

#include "deletion/SafeDeletionEngine.h"
#include "platform/DirectoryEntries.h"
#include "platform/FolderOpening.h"
#include "platform/OpenFolderFlags.h"
#include "platform/PathForms.h"
#include "platform/PathText.h"
#include "platform/SystemError.h"
#include "trash/EntryIdentity.h"
#include "trash/EntryTrust.h"
#include "trash/StoreBlobs.h"
#include "trash/TrashBin.h"
#include "trash/TrashInfo.h"

namespace tarnwick {

namespace {

bool isDigits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool existsAt(int folder, const std::string& name, struct stat& info) {
    return fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

// One entry to move back, its trash opened.
struct Return {
    TrashedEntry* entry;
    std::shared_ptr<const TrashBin> bin;
};

// Whether the mirrored folder `source` can merge into the existing folder `target`: every name
// in it is free there, or a folder in both that merges in turn. Occupied names go to `clashes`.
void findClashes(int source, int target, const std::string& path, std::vector<std::string>& clashes) {
    std::vector<DirectoryEntry> entries;
    if (int error = listFolder(source, entries)) {
        clashes.push_back(pathFailure(path, error));
        return;
    }
    for (const auto& entry : entries) {
        struct stat there;
        if (!existsAt(target, entry.name, there)) continue;
        UniqueFd inner(openat(source, entry.name.c_str(), kOpenFolder));
        UniqueFd kept(openat(target, entry.name.c_str(), kOpenFolder));
        if (inner.valid() && kept.valid()) {
            findClashes(inner.get(), kept.get(), path + "/" + entry.name, clashes);
        } else {
            clashes.push_back(path + "/" + entry.name + ": is occupied");
        }
    }
}

// Moves everything of the mirrored folder `source` into `target`, merging folders that stayed,
// and removes the mirror's folders once they are empty.
void merge(int source, int target, const std::string& path, std::vector<std::string>& failures) {
    std::vector<DirectoryEntry> entries;
    if (int error = listFolder(source, entries)) {
        failures.push_back(pathFailure(path, error));
        return;
    }
    for (const auto& entry : entries) {
        std::string inner = path + "/" + entry.name;
        if (renameWithoutReplacing(source, entry.name.c_str(), target, entry.name.c_str()) == 0) continue;
        if (errno != EEXIST && errno != ENOTEMPTY) {
            failures.push_back(pathFailure(inner, errno));
            continue;
        }
        UniqueFd from(openat(source, entry.name.c_str(), kOpenFolder));
        UniqueFd into(openat(target, entry.name.c_str(), kOpenFolder));
        if (!from.valid() || !into.valid()) {
            failures.push_back(inner + ": is occupied");
            continue;
        }
        merge(from.get(), into.get(), inner, failures);
        // The mirror folder is Tarnwick's own, made for this entry, and empty now.
        if (unlinkat(source, entry.name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
            failures.push_back(pathFailure(inner, errno));
    }
}

// Why `item` cannot come back where it was, or none.
std::optional<std::string> placeProblem(const Return& item) {
    const TrashedEntry& entry = *item.entry;
    auto parent = openFolder(parentOf(entry.original), false);
    auto* parentFd = std::get_if<UniqueFd>(&parent);
    if (parentFd == nullptr) {
        const std::string& error = std::get<std::string>(parent);
        if (error.find("Refusing") == 0 || error.find(": is ") != std::string::npos) return error;
        return std::nullopt;  // missing parents are made again
    }
    struct stat there;
    std::string name = lastComponent(entry.original);
    if (!existsAt(parentFd->get(), name, there)) return std::nullopt;
    if (!entry.mirrored) return entry.original + ": is occupied; move it away first";
    UniqueFd source(openat(item.bin->filesFd(), entry.name.c_str(), kOpenFolder));
    UniqueFd target(openat(parentFd->get(), name.c_str(), kOpenFolder));
    if (!source.valid() || !target.valid()) return entry.original + ": is occupied; move it away first";
    std::vector<std::string> clashes;
    findClashes(source.get(), target.get(), entry.original, clashes);
    if (!clashes.empty()) return clashes.front() + "; move it away first";
    return std::nullopt;
}

// Whether the entry already stands at its original path, brought back by another tool or by a
// restore cut short: the very inode that moved.
bool isAlreadyBack(const TrashedEntry& entry) {
    if (entry.mirrored || !entry.identity) return false;
    auto parent = openFolder(parentOf(entry.original), false);
    auto* parentFd = std::get_if<UniqueFd>(&parent);
    if (parentFd == nullptr) return false;
    auto there = identityBeneath(parentFd->get(), lastComponent(entry.original));
    return there && *there == *entry.identity;
}

std::optional<std::string> moveBack(const Return& item) {
    TrashedEntry& entry = *item.entry;
    auto parent = openFolder(parentOf(entry.original), true, 0777);
    if (auto* error = std::get_if<std::string>(&parent)) return *error;
    int parentFd = std::get<UniqueFd>(parent).get();
    std::string name = lastComponent(entry.original);
    int files = item.bin->filesFd();
    if (renameWithoutReplacing(files, entry.name.c_str(), parentFd, name.c_str()) != 0) {
        if (!entry.mirrored || (errno != EEXIST && errno != ENOTEMPTY))
            return pathFailure(entry.original, errno);
        UniqueFd source(openat(files, entry.name.c_str(), kOpenFolder));
        UniqueFd target(openat(parentFd, name.c_str(), kOpenFolder));
        if (!source.valid() || !target.valid()) return entry.original + ": is occupied";
        std::vector<std::string> failures;
        merge(source.get(), target.get(), entry.original, failures);
        if (!failures.empty()) return failures.front();
        if (unlinkat(files, entry.name.c_str(), AT_REMOVEDIR) != 0)
            return pathFailure(entry.trashPath(), errno);
    } else if (identityBeneath(parentFd, name) != entry.identity) {
        // Swapped in the Trash between the look and the rename: what came out goes back.
        (void)renameWithoutReplacing(parentFd, name.c_str(), files, entry.name.c_str());
        return entry.original + ": its Trash entry changed while it was restored; left in the Trash";
    }
    // Only now that it is back does the trash forget it.
    item.bin->discard(entry.name);
    entry.state = TrashedEntry::State::restored;
    return std::nullopt;
}

// The operation `selector` picks (see restoreFromTrash), and the one original path it names.
TrashOperation* chosenOperation(std::vector<TrashOperation>& operations, const std::string& selector,
                                std::optional<std::string>& onlyPath) {
    const std::string wantedPath =
        isDigits(selector) || selector.empty() ? selector : standardizedPath(selector);
    if (!selector.empty() && !isDigits(selector)) onlyPath = wantedPath;
    for (auto it = operations.rbegin(); it != operations.rend(); ++it) {
        if (selector.empty()) {
            if (it->hasEntriesInTrash()) return &*it;
        } else if (isDigits(selector)) {
            if (std::to_string(it->number) == selector) return &*it;
        } else {
            for (const auto& entry : it->entries) {
                if (entry.state == TrashedEntry::State::moved && entry.original == wantedPath) return &*it;
            }
        }
    }
    return nullptr;
}

// The operation `selector` picks, named in `result`; none, with the reason in `result`, when no
// operation has what it names.
TrashOperation* chosenForRestore(std::vector<TrashOperation>& operations, const std::string& selector,
                                 std::optional<std::string>& onlyPath, TrashRestoreResult& result) {
    TrashOperation* chosen = chosenOperation(operations, selector, onlyPath);
    if (chosen == nullptr) {
        if (selector.empty()) {
            result.failures.push_back("Nothing to restore: Tarnwick has nothing in the Trash.");
        } else if (isDigits(selector)) {
            result.failures.push_back("No Trash operation " + selector + ".");
        } else {
            result.failures.push_back(selector + ": Tarnwick did not move it to the Trash.");
        }
        return nullptr;
    }
    result.operation = chosen->number;
    return chosen;
}

// Records each change of an entry in its operation's record as it happens.
class RecordAppender {
public:
    RecordAppender(const TrashJournal& journal, int number) : journal_(journal), number_(number) {}
    // False when the change cannot be recorded; then nothing more is done.
    bool append(const TrashedEntry& entry) {
        if (!error_ && !record_.valid()) error_ = journal_.openRecord(number_, record_);
        if (!error_) error_ = journal_.append(record_.get(), number_, entry);
        return !error_;
    }
    [[nodiscard]] const std::optional<std::string>& error() const { return error_; }

private:
    const TrashJournal& journal_;
    int number_;
    UniqueFd record_;
    std::optional<std::string> error_;
};

std::string journalRefusal(const std::string& error) {
    return "The Trash journal cannot be written (" + error + "); nothing more is restored.";
}

// Brings entries back one by one, each recorded in its own operation's record as it comes back.
class Restorer {
public:
    Restorer(const TrashJournal& journal, const std::function<void(const std::string&)>& log,
             TrashRestoreResult& result)
        : journal_(journal), log_(log), result_(result) {}
    ~Restorer() {
        for (const auto& [bin, names] : forgotten_) bin->forgetDirectorySizes(names);
    }
    Restorer(const Restorer&) = delete;
    Restorer& operator=(const Restorer&) = delete;

    // Brings `entry` of `operation` back; why it stays, or none.
    std::optional<std::string> restore(const TrashOperation& operation, TrashedEntry& entry,
                                       const std::string& note) {
        RecordAppender& record = recordOf(operation.number);
        if (record.error()) return entry.original + ": not restored: " + journalRefusal(*record.error());
        if (auto problem = recordProblem(journal_, entry)) return *problem + "; left in the Trash";
        auto opened = trashes_.open(entry);
        if (auto* error = std::get_if<std::string>(&opened))
            return entry.original + ": is gone from the Trash (" + *error + ")";
        Return item{&entry, std::get<std::shared_ptr<const TrashBin>>(opened)};
        Presence presence = presenceOf(*item.bin, entry, operation.date);
        if (presence == Presence::gone && isAlreadyBack(entry)) {
            auto info = item.bin->readInfo(entry.name);
            if (info && info->path == item.bin->storedPath(entry.original) &&
                info->deletionDate == operation.date)
                item.bin->discard(entry.name);
            entry.state = TrashedEntry::State::restored;
            if (!record.append(entry)) return entry.original + ": " + journalRefusal(*record.error());
            log_("Already back from the Trash: " + entry.original + note);
            result_.restored.push_back(entry.original);
            return std::nullopt;
        }
        if (presence == Presence::gone)
            return entry.original + ": is gone from the Trash (" + entry.trashPath() + ")";
        if (presence == Presence::other)
            return entry.original + ": its Trash entry " + entry.trashPath() +
                   " is no longer the one Tarnwick moved there; left alone";
        if (auto problem = placeProblem(item)) return *problem;
        if (auto error = moveBack(item)) return *error;
        forgotten_[item.bin.get()].push_back(entry.name);
        log_("Restored from the Trash: " + entry.original + note);
        result_.restored.push_back(entry.original);
        if (!record.append(entry))
            return entry.original + ": restored, but " + journalRefusal(*record.error());
        return std::nullopt;
    }

    // Brings back from any operation the blobs that the manifests restored so far need and their
    // store lacks, so a model restored is whole; names those that cannot come back.
    void completeStores(std::vector<TrashOperation>& operations) {
        const std::vector<std::string> restored = result_.restored;
        std::set<std::string> looked;
        for (const auto& manifest : restored) {
            auto blobs = blobsNamedBy(manifest);
            if (!blobs) continue;
            for (const auto& blob : *blobs) {
                struct stat there;
                if (!looked.insert(blob).second || lstat(blob.c_str(), &there) == 0) continue;
                auto [operation, entry] = holderOf(operations, blob);
                std::optional<std::string> problem = "it is neither in its store nor in Tarnwick's Trash";
                if (entry != nullptr) {
                    std::string from = " (a blob " + manifest + " needs, from operation " +
                                       std::to_string(operation->number) + ")";
                    problem = restore(*operation, *entry, from);
                }
                if (problem) stays(manifest + " needs " + blob + ", which did not come back: " + *problem);
            }
        }
    }

    void stays(std::string why) {
        result_.failures.push_back(std::move(why));
        ++result_.stayed;
    }

private:
    static std::pair<TrashOperation*, TrashedEntry*> holderOf(std::vector<TrashOperation>& operations,
                                                              const std::string& original) {
        for (auto it = operations.rbegin(); it != operations.rend(); ++it) {
            for (auto& entry : it->entries) {
                if (entry.state == TrashedEntry::State::moved && entry.original == original)
                    return {&*it, &entry};
            }
        }
        return {nullptr, nullptr};
    }

    RecordAppender& recordOf(int number) {
        auto found = records_.find(number);
        if (found == records_.end())
            found = records_.emplace(number, std::make_unique<RecordAppender>(journal_, number)).first;
        return *found->second;
    }

    const TrashJournal& journal_;
    const std::function<void(const std::string&)>& log_;
    TrashRestoreResult& result_;
    OpenedTrashes trashes_;
    std::map<int, std::unique_ptr<RecordAppender>> records_;
    std::map<const TrashBin*, std::vector<std::string>> forgotten_;
};

}  // namespace

TrashRestoreResult restoreFromTrash(const TrashJournal& journal, const std::string& selector,
                                    const std::function<void(const std::string&)>& log) {
    journal.recover();
    TrashRestoreResult result;
    JournalContents contents = journal.read();
    result.warnings = contents.problems();
    std::optional<std::string> onlyPath;
    TrashOperation* chosen = chosenForRestore(contents.operations, selector, onlyPath, result);
    if (chosen == nullptr) return result;
    bool any = false;
    {
        Restorer restorer(journal, log, result);
        // Last moved, first back: a folder comes back before what moved out of it earlier.
        for (auto it = chosen->entries.rbegin(); it != chosen->entries.rend(); ++it) {
            if (it->state != TrashedEntry::State::moved || (onlyPath && it->original != *onlyPath)) continue;
            any = true;
            if (auto problem = restorer.restore(*chosen, *it, "")) restorer.stays(*problem);
        }
        restorer.completeStores(contents.operations);
    }
    if (!any && result.failures.empty())
        result.failures.push_back("Operation " + std::to_string(chosen->number) +
                                  " has nothing left in the Trash.");
    return result;
}

std::vector<TrashedEntry> trashEntriesToEmpty(const TrashJournal& journal, std::optional<int> olderThanDays,
                                              std::time_t now) {
    std::vector<TrashedEntry> found;
    OpenedTrashes trashes;
    StoreBlobUse blobUse;
    for (const auto& operation : journal.operations()) {
        if (!operation.finished) continue;
        if (olderThanDays) {
            auto date = parsedDeletionDate(operation.date);
            if (!date || now - *date < static_cast<std::time_t>(*olderThanDays) * 86400) continue;
        }
        for (const auto& entry : operation.entries) {
            if (entry.state != TrashedEntry::State::moved || recordProblem(journal, entry)) continue;
            if (blobUse.reasonToKeep(entry.original)) continue;
            auto opened = trashes.open(entry);
            auto* bin = std::get_if<std::shared_ptr<const TrashBin>>(&opened);
            if (bin != nullptr && presenceOf(**bin, entry, operation.date) == Presence::ours)
                found.push_back(entry);
        }
    }
    return found;
}

TrashEmptyResult emptyTrash(const TrashJournal& journal, const SafeDeletionEngine& engine,
                            std::optional<int> olderThanDays, std::time_t now,
                            const std::function<void(const std::string&)>& log) {
    journal.recover();
    TrashEmptyResult result;
    JournalContents contents = journal.read();
    result.warnings = contents.problems();
    OpenedTrashes trashes;
    StoreBlobUse blobUse;
    for (auto& operation : contents.operations) {
        if (!operation.finished) continue;
        if (olderThanDays) {
            auto date = parsedDeletionDate(operation.date);
            if (!date || now - *date < static_cast<std::time_t>(*olderThanDays) * 86400) continue;
        }
        std::optional<RecordAppender> record;
        std::map<const TrashBin*, std::vector<std::string>> forgotten;
        for (auto& entry : operation.entries) {
            if (entry.state != TrashedEntry::State::moved) continue;
            // Only entries proven Tarnwick's go; the rest wait, named when the record is at fault.
            if (auto problem = recordProblem(journal, entry)) {
                result.kept.push_back(*problem + "; left in the Trash");
                continue;
            }
            auto opened = trashes.open(entry);
            // A trash that cannot be opened now (unplugged, no access) keeps its entries for later.
            auto* bin = std::get_if<std::shared_ptr<const TrashBin>>(&opened);
            if (bin == nullptr) continue;
            Presence presence = presenceOf(**bin, entry, operation.date);
            if (!record) record.emplace(journal, operation.number);
            if (presence != Presence::ours) {
                // Gone, or the user's own now: no longer Tarnwick's to delete.
                entry.state = TrashedEntry::State::emptied;
                if (!record->append(entry)) break;
                continue;
            }
            // A blob a model of its store names now stays, whichever operation moved the model back.
            if (auto reason = blobUse.reasonToKeep(entry.original)) {
                result.kept.push_back(*reason);
                continue;
            }
            DeletionReport report = engine.deleteItem(entry.trashPath(), false);
            if (!report.failures.empty()) {
                result.failures.insert(result.failures.end(), report.failures.begin(), report.failures.end());
                continue;
            }
            (*bin)->discard(entry.name);
            forgotten[bin->get()].push_back(entry.name);
            entry.state = TrashedEntry::State::emptied;
            ++result.entries;
            result.bytes += entry.size;
            log("Deleted from the Trash: " + entry.trashPath() + " (was " + entry.original + ")");
            if (!record->append(entry)) break;
        }
        for (const auto& [bin, names] : forgotten) bin->forgetDirectorySizes(names);
        if (record && record->error()) {
            result.failures.push_back("The Trash journal cannot be written (" + *record->error() +
                                      "); nothing more is deleted.");
            break;
        }
    }
    return result;
}

TrashRestoreResult plannedRestore(const TrashJournal& journal, const std::string& selector) {
    TrashRestoreResult result;
    JournalContents contents = journal.read();
    result.warnings = contents.problems();
    std::optional<std::string> onlyPath;
    TrashOperation* chosen = chosenForRestore(contents.operations, selector, onlyPath, result);
    if (chosen == nullptr) return result;
    for (auto it = chosen->entries.rbegin(); it != chosen->entries.rend(); ++it) {
        if (it->state == TrashedEntry::State::moved && (!onlyPath || it->original == *onlyPath))
            result.restored.push_back(it->original);
    }
    if (result.restored.empty())
        result.failures.push_back("Operation " + std::to_string(chosen->number) +
                                  " has nothing left in the Trash.");
    return result;
}

}  // namespace tarnwick
