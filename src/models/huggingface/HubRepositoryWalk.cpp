#include "models/huggingface/HubRepositoryWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>
#include <optional>

#include "models/StoreReclaim.h"
#include "platform/ChunkedWork.h"
#include "platform/DirectoryEntries.h"
#include "platform/FolderWalk.h"
#include "platform/MountIdentity.h"
#include "platform/OpenFolderFlags.h"
#include "platform/SmallFile.h"
#include "platform/Text.h"
#include "platform/UniqueFd.h"

namespace tarnwick {

namespace {

constexpr size_t kMaximumRefBytes = 4096;
constexpr int kMaximumRefDepth = 8;
// Deeper than the hub lays out; a deeper tree is treated as not fully read.
constexpr int kMaximumDepth = static_cast<int>(kFolderWalkDepthLimit);
constexpr size_t kMaxRunnersPerListing = 16;
// A snapshot folder reached through a link is read this far; one holding more leaves its links unknown.
constexpr size_t kMaximumReachedEntries = 1000000;

FileIdentity identityOf(const struct stat& info) { return {info.st_dev, info.st_ino}; }

// A whole commit id (SHA-1, or SHA-256): a snapshot folder is named by one, never by a prefix.
bool isCommit(const std::string& text) {
    return (text.size() == 40 || text.size() == 64) && std::all_of(text.begin(), text.end(), [](char c) {
               return std::isxdigit(static_cast<unsigned char>(c)) != 0;
           });
}

// Files that hold a model's weights, as a snapshot names them.
bool isWeightFile(const std::string& name) {
    return endsWith(name, ".gguf") || endsWith(name, ".safetensors") || endsWith(name, ".bin");
}

// The blob a link names when written as the hub writes it: "../../blobs/<name>" from a snapshot's
// top folder, one "../" more per folder below. In folders entered without a link, that is this
// repository's blobs/<name> and nothing else; any other target is followed by identity.
std::optional<std::string> standardBlob(std::string_view target, int depth) {
    for (int i = 0; i < depth + 2; ++i) {
        if (!startsWith(target, "../")) return std::nullopt;
        target.remove_prefix(3);
    }
    if (!startsWith(target, "blobs/")) return std::nullopt;
    target.remove_prefix(6);
    if (target.empty() || target == "." || target == ".." || target.find('/') != std::string_view::npos)
        return std::nullopt;
    return std::string(target);
}

template <typename T>
void sortUnique(std::vector<T>& items) {
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
}

template <typename T>
void appendAll(std::vector<T>& to, std::vector<T>& from) {
    std::move(from.begin(), from.end(), std::back_inserter(to));
    from.clear();
}

bool holds(const std::vector<std::string>& sorted, const std::string& name) {
    return std::binary_search(sorted.begin(), sorted.end(), name);
}

// What a link reaches, by the identity of its target.
void reachTarget(int fd, const std::string& name, HubReached& reached) {
    struct stat info;
    if (fstatat(fd, name.c_str(), &info, 0) != 0) {
        reached.unresolved = reached.unresolved || errno != ENOENT;  // one that names nothing keeps nothing
        return;
    }
    if (S_ISREG(info.st_mode)) reached.files.push_back(identityOf(info));
    // A link to a folder: what lies in it would have to be walked too.
    if (S_ISDIR(info.st_mode)) reached.unresolved = true;
}

// Adds what lies below the open folder `fd` to `reached`, reading at most `budget` entries; false
// when not all of it could be read.
bool reachFolder(int fd, HubReached& reached, size_t& budget) {
    FolderWalkOptions options;
    options.sameFileSystem = false;  // what a link reaches is kept wherever it lies
    // A folder that could not be read whole, even one gone meanwhile, may have held what is reached.
    bool whole = true;
    options.leave = [&whole](const std::string&, size_t, bool read) { whole = whole && read; };
    auto outcome = walkFolderAt(fd, "", options, [&](const WalkEntry& entry) {
        if (budget == 0) return false;
        --budget;
        struct stat info;
        if (entry.type == DT_LNK ||
            fstatat(entry.folderFd, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            S_ISLNK(info.st_mode)) {
            reachTarget(entry.folderFd, entry.name, reached);
            return true;
        }
        if (S_ISREG(info.st_mode)) reached.files.push_back(identityOf(info));
        if (S_ISDIR(info.st_mode)) reached.folders.push_back(identityOf(info));
        return true;
    });
    return outcome.complete && whole;
}

// What one chunk of a listing found, merged into the walk's record at its end.
struct Batch {
    bool failed = false;
    bool hasEntries = false;
    bool otherBlobs = false;
    bool unlinkedBlobs = false;
    bool otherWeightLinks = false;
    std::vector<std::pair<std::string, bool>> linked;  // blob name, named by a weight file
    std::vector<std::string> subfolders;
    std::vector<ReclaimFile> files;
    std::vector<HubBlob> staleBlobs, weights, incomplete;
    std::vector<FileIdentity> ownFiles, ownFolders;
    HubReached reached;
};

// One snapshot folder being read.
struct Snapshot {
    std::string revision;
    bool named = false;
    std::vector<std::pair<std::string, bool>> linked;
    std::vector<ReclaimFile> files;
    std::vector<FileIdentity> folders;
};

class RepositoryWalk {
public:
    RepositoryWalk(const std::string& path, WorkPool& pool) : path_(path), pool_(pool) {}

    HubRepositoryContents run() {
        UniqueFd repository(open(path_.c_str(), kOpenFolder));
        struct stat info;
        if (!repository.valid() || fstat(repository.get(), &info) != 0) {
            out_.error = errno == ENOENT ? 0 : errno;
            return std::move(out_);
        }
        out_.found = true;
        out_.modified = info.st_mtime;
        std::optional<MountIdentity> mount = mountIdentityAt(repository.get(), "");
        if (!mount) {
            out_.complete = false;
            out_.unknownLinks = path_;
            return std::move(out_);
        }
        mount_ = *mount;
        readTopLevel(repository.get());
        out_.refsRead = refs_.valid() ? readRefs(refs_.get(), path_ + "/refs", 0) : !refsUnreadable_;
        if (snapshots_.valid()) readSnapshots();
        sortUnique(keptNames_);
        sortUnique(keptWeights_);
        sortUnique(staleNames_);
        for (auto& folder : others_) merge(sizeTree(folder.get(), 1), path_);
        if (blobs_.valid()) readBlobs();
        out_.size = size_;
        std::sort(out_.stale.begin(), out_.stale.end(),
                  [](const StaleSnapshot& a, const StaleSnapshot& b) { return a.revision < b.revision; });
        for (auto* list : {&out_.staleBlobs, &out_.incomplete})
            std::sort(list->begin(), list->end(),
                      [](const HubBlob& a, const HubBlob& b) { return a.name < b.name; });
        for (auto* list : {&out_.ownFiles, &out_.ownFolders, &out_.reachedFiles, &out_.reachedFolders})
            sortUnique(*list);
        return std::move(out_);
    }

private:
    // Whether a subfolder lies on the repository's mount; only then is it sized and entered.
    // A folder met in a listing, counted as the sizing counts it; false (and the batch failed) when
    // it lies on another filesystem, which is neither sized nor entered.
    bool countFolder(int fd, const std::string& name, const struct stat& info, Batch& batch) {
        if (!onMount(fd, name, info)) {
            batch.failed = true;
            return false;
        }
        size_ += info.st_size;
        batch.ownFolders.push_back(identityOf(info));
        return true;
    }

    bool onMount(int fd, const std::string& name, const struct stat& info) const {
        if (info.st_dev != mount_.device) return false;
        if (mount_.mountId == 0) return true;
        std::optional<MountIdentity> inner = mountIdentityAt(fd, name.c_str());
        return inner && !isOtherMount(mount_, *inner);
    }

    void readTopLevel(int repository) {
        std::vector<DirectoryEntry> entries;
        out_.complete = readDirectoryEntries(repository, entries) == 0;
        for (const auto& entry : entries) {
            struct stat info;
            const bool kept = entry.name == "blobs" || entry.name == "snapshots";
            if (entry.name == "refs") refsUnreadable_ = true;  // until it is open
            if (fstatat(repository, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
                out_.complete = out_.complete && errno == ENOENT;
                continue;
            }
            if (!S_ISDIR(info.st_mode)) {
                out_.hasEntries = true;
                if (!S_ISLNK(info.st_mode)) size_ += info.st_size;
                if (S_ISREG(info.st_mode)) out_.ownFiles.push_back(identityOf(info));
                // What is not a folder holds no blob or revision this walk can vouch for.
                if (kept) out_.complete = false;
                // Blobs elsewhere: the snapshots' links are followed to them by identity. Snapshots
                // elsewhere: all they reach is kept.
                if (entry.name == "blobs") blobsElsewhere_ = S_ISLNK(info.st_mode);
                if (entry.name == "snapshots" && S_ISLNK(info.st_mode)) {
                    Batch batch;
                    batch.reached = reachThroughLink(repository, entry.name);
                    merge(std::move(batch), path_ + "/snapshots");
                }
                continue;
            }
            UniqueFd sub;
            if (onMount(repository, entry.name, info)) {
                size_ += info.st_size;
                out_.ownFolders.push_back(identityOf(info));
                sub.reset(openat(repository, entry.name.c_str(), kOpenFolder));
            }
            if (!sub.valid()) {
                out_.complete = false;  // another filesystem, or closed: nothing in it is known
                if (entry.name == "snapshots") out_.unknownLinks = path_ + "/snapshots";
            } else if (entry.name == "blobs") {
                blobs_ = std::move(sub);
            } else if (entry.name == "snapshots") {
                snapshots_ = std::move(sub);
            } else if (entry.name == "refs") {
                refs_ = std::move(sub);
                refsUnreadable_ = false;
            } else {
                others_.push_back(std::move(sub));
            }
        }
    }

    // Every commit a ref names, refs in subfolders ("refs/pr/1") included; false when one is unreadable.
    bool readRefs(int fd, const std::string& folder, int depth) {
        std::vector<DirectoryEntry> entries;
        bool read = readDirectoryEntries(fd, entries) == 0;
        for (const auto& entry : entries) {
            struct stat info;
            if (fstatat(fd, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
                read = read && errno == ENOENT;
                continue;
            }
            const std::string path = folder + "/" + entry.name;
            if (S_ISDIR(info.st_mode)) {
                UniqueFd sub;
                if (onMount(fd, entry.name, info)) {
                    size_ += info.st_size;
                    out_.ownFolders.push_back(identityOf(info));
                    if (depth < kMaximumRefDepth) sub.reset(openat(fd, entry.name.c_str(), kOpenFolder));
                }
                read = sub.valid() && readRefs(sub.get(), path, depth + 1) && read;
                continue;
            }
            out_.hasEntries = true;
            if (!S_ISREG(info.st_mode)) {
                if (!S_ISLNK(info.st_mode)) size_ += info.st_size;
                read = false;  // a link or another kind of entry: what it names is not known
                continue;
            }
            size_ += info.st_size;
            out_.ownFiles.push_back(identityOf(info));
            auto text = readSmallRegularFile(path, kMaximumRefBytes);
            // An empty or garbled ref (a write cut short) still points somewhere unknown.
            std::string commit(trimWhitespace(text.value_or("")));
            if (!text || !isCommit(commit)) {
                read = false;
                continue;
            }
            out_.refs.insert(lowercase(commit));  // a ref in capitals still names its snapshot
        }
        return read;
    }

    void readSnapshots() {
        std::vector<DirectoryEntry> entries;
        if (readDirectoryEntries(snapshots_.get(), entries) != 0) unknown(path_ + "/snapshots");
        const bool anyStale = out_.refsRead && !out_.refs.empty();
        for (const auto& entry : entries) {
            const std::string path = path_ + "/snapshots/" + entry.name;
            struct stat info;
            if (fstatat(snapshots_.get(), entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT) unknown(path);
                continue;
            }
            if (S_ISLNK(info.st_mode)) {
                out_.hasEntries = true;
                followSnapshot(entry.name, path);
                continue;
            }
            if (!S_ISDIR(info.st_mode)) {
                out_.hasEntries = true;
                size_ += info.st_size;
                if (S_ISREG(info.st_mode)) out_.ownFiles.push_back(identityOf(info));
                continue;
            }
            if (!onMount(snapshots_.get(), entry.name, info)) {
                unknown(path);  // another filesystem: not entered
                continue;
            }
            size_ += info.st_size;
            out_.ownFolders.push_back(identityOf(info));
            UniqueFd folder(openat(snapshots_.get(), entry.name.c_str(), kOpenFolder));
            if (!folder.valid()) {
                if (errno != ENOENT) unknown(path);
                continue;
            }
            Snapshot snapshot{
                entry.name, !anyStale || out_.refs.count(lowercase(entry.name)) != 0, {}, {}, {}};
            snapshot.folders.push_back(identityOf(info));
            readSnapshotFolder(folder.get(), snapshot, 0, path);
            finish(std::move(snapshot));
        }
    }

    void finish(Snapshot snapshot) {
        if (!snapshot.files.empty()) out_.weightDigests.insert("");
        for (auto& [blob, weight] : snapshot.linked) {
            if (!weight) continue;
            // A named snapshot's weights named by their digest are the copies of the duplicate search.
            if (!isSha256Hex(blob)) {
                out_.weightDigests.insert("");
            } else if (snapshot.named) {
                keptWeights_.push_back(blob);
            } else {
                out_.weightDigests.insert(lowercase(blob));
            }
        }
        if (snapshot.named) {
            for (auto& linked : snapshot.linked) keptNames_.push_back(std::move(linked.first));
            return;
        }
        StaleSnapshot stale{snapshot.revision, {}, std::move(snapshot.files), std::move(snapshot.folders)};
        for (auto& linked : snapshot.linked) stale.blobs.push_back(std::move(linked.first));
        sortUnique(stale.blobs);
        staleNames_.insert(staleNames_.end(), stale.blobs.begin(), stale.blobs.end());
        out_.stale.push_back(std::move(stale));
    }

    // Sizes and reads one folder of a snapshot, its long listings shared out in chunks.
    void readSnapshotFolder(int fd, Snapshot& snapshot, int depth, const std::string& path) {
        std::vector<DirectoryEntry> entries;
        if (readDirectoryEntries(fd, entries) != 0) unknown(path);
        std::vector<std::string> subfolders;
        forEachChunk(entries.size(), pool_, kMaxRunnersPerListing, [&](size_t begin, size_t end) {
            Batch batch;
            for (size_t i = begin; i < end; ++i) snapshotEntry(fd, entries[i], depth, batch);
            std::lock_guard lock(mutex_);
            appendAll(snapshot.linked, batch.linked);
            appendAll(snapshot.files, batch.files);
            snapshot.folders.insert(snapshot.folders.end(), batch.ownFolders.begin(), batch.ownFolders.end());
            appendAll(subfolders, batch.subfolders);
            batch.reached.unresolved =
                batch.reached.unresolved || batch.failed;  // links may lie in what was not read
            mergeLocked(batch, path);
        });
        for (const auto& name : subfolders) {
            UniqueFd sub(depth + 1 <= kMaximumDepth ? openat(fd, name.c_str(), kOpenFolder) : -1);
            if (!sub.valid()) {
                if (depth + 1 > kMaximumDepth || errno != ENOENT) unknown(path + "/" + name);
                continue;
            }
            readSnapshotFolder(sub.get(), snapshot, depth + 1, path + "/" + name);
        }
    }

    void snapshotEntry(int fd, const DirectoryEntry& entry, int depth, Batch& batch) {
        if (entry.type != DT_LNK) {
            struct stat info;
            if (fstatat(fd, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
                batch.failed = batch.failed || errno != ENOENT;
                return;
            }
            if (S_ISDIR(info.st_mode)) {
                if (countFolder(fd, entry.name, info, batch)) batch.subfolders.push_back(entry.name);
                return;
            }
            if (!S_ISLNK(info.st_mode)) {
                batch.hasEntries = true;
                size_ += info.st_size;
                if (!S_ISREG(info.st_mode)) return;
                batch.files.push_back(reclaimFile(info));
                batch.ownFiles.push_back(identityOf(info));
                return;
            }
        }
        batch.hasEntries = true;
        char target[PATH_MAX];
        ssize_t length = readlinkat(fd, entry.name.c_str(), target, sizeof target);
        if (length < 0 || static_cast<size_t>(length) >= sizeof target) {
            batch.failed = batch.failed || !(length < 0 && errno == ENOENT);
            return;
        }
        const bool weight = isWeightFile(entry.name);
        auto blob = standardBlob(std::string_view(target, static_cast<size_t>(length)), depth);
        if (blob && !blobsElsewhere_) {
            batch.linked.emplace_back(std::move(*blob), weight);
            return;
        }
        batch.otherWeightLinks = batch.otherWeightLinks || weight;
        reachTarget(fd, entry.name, batch.reached);
    }

    // A snapshot folder that is a link is no revision of this repository, but all it reaches is kept.
    void followSnapshot(const std::string& name, const std::string& path) {
        Batch batch;
        batch.reached = reachThroughLink(snapshots_.get(), name);
        std::lock_guard lock(mutex_);
        mergeLocked(batch, path);
    }

    void readBlobs() {
        std::vector<DirectoryEntry> entries;
        if (readDirectoryEntries(blobs_.get(), entries) != 0) out_.complete = false;
        std::vector<std::string> subfolders;
        const int fd = blobs_.get();
        forEachChunk(entries.size(), pool_, kMaxRunnersPerListing, [&](size_t begin, size_t end) {
            Batch batch;
            for (size_t i = begin; i < end; ++i) blobEntry(fd, entries[i], batch);
            std::lock_guard lock(mutex_);
            appendAll(out_.staleBlobs, batch.staleBlobs);
            appendAll(out_.weights, batch.weights);
            appendAll(out_.incomplete, batch.incomplete);
            appendAll(subfolders, batch.subfolders);
            mergeLocked(batch, path_ + "/blobs");
        });
        for (const auto& name : subfolders) {
            UniqueFd sub(openat(fd, name.c_str(), kOpenFolder));
            if (!sub.valid()) {
                out_.complete = out_.complete && errno == ENOENT;
                continue;
            }
            merge(sizeTree(sub.get(), 2), path_ + "/blobs");
        }
    }

    void blobEntry(int fd, DirectoryEntry& entry, Batch& batch) {
        batch.hasEntries = true;
        struct stat info;
        if (entry.type == DT_LNK) {
            batch.otherBlobs = true;
            return;
        }
        if (fstatat(fd, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            batch.failed = batch.failed || errno != ENOENT;
            return;
        }
        if (S_ISLNK(info.st_mode)) {
            batch.otherBlobs = true;
            return;
        }
        if (S_ISDIR(info.st_mode)) {
            batch.otherBlobs = true;
            if (countFolder(fd, entry.name, info, batch)) batch.subfolders.push_back(entry.name);
            return;
        }
        size_ += info.st_size;
        if (!S_ISREG(info.st_mode)) {
            batch.otherBlobs = true;
            return;
        }
        batch.ownFiles.push_back(identityOf(info));
        HubBlob blob{std::move(entry.name), reclaimFile(info), info.st_mtime, info.st_atime};
        if (endsWith(blob.name, ".incomplete")) {
            batch.incomplete.push_back(std::move(blob));
        } else if (holds(keptNames_, blob.name)) {
            if (holds(keptWeights_, blob.name)) batch.weights.push_back(std::move(blob));
        } else if (holds(staleNames_, blob.name)) {
            batch.staleBlobs.push_back(std::move(blob));
        } else {
            batch.unlinkedBlobs = true;
        }
    }

    // Sizes a folder `depth` levels below the repository that holds no snapshot, noting what lies
    // in it; a folder on another filesystem is neither sized nor entered, and the batch fails.
    Batch sizeTree(int fd, size_t depth) {
        Batch batch;
        FolderWalkOptions options;
        options.maxDepth = kFolderWalkDepthLimit > depth ? kFolderWalkDepthLimit - depth : 0;
        options.sameFileSystem = false;  // met by countFolder, which fails the batch
        options.statEntries = true;
        // A link is something in it, never looked up.
        options.filter = [&batch](const DirectoryEntry& entry) {
            if (entry.type != DT_LNK) return true;
            batch.hasEntries = true;
            return false;
        };
        auto outcome = walkFolderAt(fd, "", options, [&](const WalkEntry& entry) {
            const struct stat& info = *entry.status;
            if (S_ISDIR(info.st_mode)) return countFolder(entry.folderFd, entry.name, info, batch);
            batch.hasEntries = true;
            if (S_ISLNK(info.st_mode)) return true;
            size_ += info.st_size;
            if (S_ISREG(info.st_mode)) batch.ownFiles.push_back(identityOf(info));
            return true;
        });
        batch.failed = batch.failed || !outcome.complete;
        return batch;
    }

    void unknown(const std::string& path) {
        std::lock_guard lock(mutex_);
        out_.complete = false;
        if (out_.unknownLinks.empty()) out_.unknownLinks = path;
    }

    void merge(Batch batch, const std::string& path) {
        std::lock_guard lock(mutex_);
        mergeLocked(batch, path);
    }

    // With mutex_ held.
    void mergeLocked(Batch& batch, const std::string& path) {
        out_.complete = out_.complete && !batch.failed;
        if (batch.reached.unresolved && out_.unknownLinks.empty()) out_.unknownLinks = path;
        out_.hasEntries = out_.hasEntries || batch.hasEntries;
        if (batch.otherBlobs || batch.unlinkedBlobs || batch.otherWeightLinks) out_.weightDigests.insert("");
        appendAll(out_.ownFiles, batch.ownFiles);
        appendAll(out_.ownFolders, batch.ownFolders);
        appendAll(out_.reachedFiles, batch.reached.files);
        appendAll(out_.reachedFolders, batch.reached.folders);
    }

    std::string path_;
    WorkPool& pool_;
    MountIdentity mount_;
    std::atomic<int64_t> size_ = 0;
    UniqueFd blobs_, snapshots_, refs_;
    std::vector<UniqueFd> others_;
    /// Blob names the links of named snapshots give, of their weight files named by a digest, and
    /// of stale snapshots; sorted once every snapshot is read.
    std::vector<std::string> keptNames_, keptWeights_, staleNames_;
    /// blobs/ is a link: what the snapshots' links name by name lies elsewhere.
    bool blobsElsewhere_ = false;
    /// refs/ is there but no folder this walk can read.
    bool refsUnreadable_ = false;
    std::mutex mutex_;  // guards out_ while chunks are read
    HubRepositoryContents out_;
};

}  // namespace

HubReached reachThroughLink(int parentFd, const std::string& name) {
    HubReached reached;
    UniqueFd folder(openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat info;
    if (!folder.valid() || fstat(folder.get(), &info) != 0) {
        reached.unresolved = errno != ENOENT && errno != ENOTDIR;  // dangling, or no folder: nothing
        return reached;
    }
    reached.folders.push_back(identityOf(info));
    size_t budget = kMaximumReachedEntries;
    reached.unresolved = !reachFolder(folder.get(), reached, budget) || reached.unresolved;
    return reached;
}

HubRepositoryContents walkHubRepository(const std::string& path, WorkPool& pool) {
    return RepositoryWalk(path, pool).run();
}

}  // namespace tarnwick
