#include "models/HubRepositoryWalk.h"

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
#include "platform/MountIdentity.h"
#include "platform/SmallFile.h"
#include "platform/Text.h"
#include "platform/UniqueFd.h"

namespace tarnwick {

namespace {

constexpr int kOpenFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr size_t kMaximumRefBytes = 4096;
constexpr int kMaximumRefDepth = 8;
// Deeper than the hub lays out; a deeper tree is treated as not fully read.
constexpr int kMaximumDepth = 64;
constexpr size_t kMaxRunnersPerListing = 16;
// A snapshot folder reached through a link is read this far; one holding more leaves its links unknown.
constexpr size_t kMaximumReachedEntries = 1000000;

FileIdentity identityOf(const struct stat& info) { return {info.st_dev, info.st_ino}; }

// A whole commit id (SHA-1, or SHA-256): a snapshot folder is named by one, never by a part.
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

bool reachFolder(int fd, HubReached& reached, int depth, size_t& budget) {
    std::vector<DirectoryEntry> entries;
    bool read = readDirectoryEntries(fd, entries) == 0;
    for (const auto& entry : entries) {
        if (budget-- == 0) return false;
        struct stat info;
        if (entry.type == DT_LNK || fstatat(fd, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            S_ISLNK(info.st_mode)) {
            reachTarget(fd, entry.name, reached);
            continue;
        }
        if (S_ISREG(info.st_mode)) reached.files.push_back(identityOf(info));
        if (!S_ISDIR(info.st_mode)) continue;
        reached.folders.push_back(identityOf(info));
        UniqueFd sub(depth + 1 < kMaximumDepth ? openat(fd, entry.name.c_str(), kOpenFolder) : -1);
        read = sub.valid() && reachFolder(sub.get(), reached, depth + 1, budget) && read;
    }
    return read;
}

// What one chunk of a listing found, merged into the walk's record at its end.
struct Part {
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
                    Part part;
                    part.reached = reachThroughLink(repository, entry.name);
                    merge(std::move(part), path_ + "/snapshots");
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
            Part part;
            for (size_t i = begin; i < end; ++i) snapshotEntry(fd, entries[i], depth, part);
            std::lock_guard lock(mutex_);
            appendAll(snapshot.linked, part.linked);
            appendAll(snapshot.files, part.files);
            snapshot.folders.insert(snapshot.folders.end(), part.ownFolders.begin(), part.ownFolders.end());
            appendAll(subfolders, part.subfolders);
            part.reached.unresolved =
                part.reached.unresolved || part.failed;  // links may lie in what was not read
            mergeLocked(part, path);
        });
        for (const auto& name : subfolders) {
            UniqueFd sub(depth + 1 < kMaximumDepth ? openat(fd, name.c_str(), kOpenFolder) : -1);
            if (!sub.valid()) {
                if (depth + 1 >= kMaximumDepth || errno != ENOENT) unknown(path + "/" + name);
                continue;
            }
            readSnapshotFolder(sub.get(), snapshot, depth + 1, path + "/" + name);
        }
    }

    void snapshotEntry(int fd, const DirectoryEntry& entry, int depth, Part& part) {
        if (entry.type != DT_LNK) {
            struct stat info;
            if (fstatat(fd, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
                part.failed = part.failed || errno != ENOENT;
                return;
            }
            if (S_ISDIR(info.st_mode)) {
                if (!onMount(fd, entry.name, info)) {
                    part.failed = true;
                    return;
                }
                size_ += info.st_size;
                part.ownFolders.push_back(identityOf(info));
                part.subfolders.push_back(entry.name);
                return;
            }
            if (!S_ISLNK(info.st_mode)) {
                part.hasEntries = true;
                size_ += info.st_size;
                if (!S_ISREG(info.st_mode)) return;
                part.files.push_back(reclaimFile(info));
                part.ownFiles.push_back(identityOf(info));
                return;
            }
        }
        part.hasEntries = true;
        char target[PATH_MAX];
        ssize_t length = readlinkat(fd, entry.name.c_str(), target, sizeof target);
        if (length < 0 || static_cast<size_t>(length) >= sizeof target) {
            part.failed = part.failed || !(length < 0 && errno == ENOENT);
            return;
        }
        const bool weight = isWeightFile(entry.name);
        auto blob = standardBlob(std::string_view(target, static_cast<size_t>(length)), depth);
        if (blob && !blobsElsewhere_) {
            part.linked.emplace_back(std::move(*blob), weight);
            return;
        }
        part.otherWeightLinks = part.otherWeightLinks || weight;
        reachTarget(fd, entry.name, part.reached);
    }

    // A snapshot folder that is a link is no revision of this repository, but all it reaches is kept.
    void followSnapshot(const std::string& name, const std::string& path) {
        Part part;
        part.reached = reachThroughLink(snapshots_.get(), name);
        std::lock_guard lock(mutex_);
        mergeLocked(part, path);
    }

    void readBlobs() {
        std::vector<DirectoryEntry> entries;
        if (readDirectoryEntries(blobs_.get(), entries) != 0) out_.complete = false;
        std::vector<std::string> subfolders;
        const int fd = blobs_.get();
        forEachChunk(entries.size(), pool_, kMaxRunnersPerListing, [&](size_t begin, size_t end) {
            Part part;
            for (size_t i = begin; i < end; ++i) blobEntry(fd, entries[i], part);
            std::lock_guard lock(mutex_);
            appendAll(out_.staleBlobs, part.staleBlobs);
            appendAll(out_.weights, part.weights);
            appendAll(out_.incomplete, part.incomplete);
            appendAll(subfolders, part.subfolders);
            mergeLocked(part, path_ + "/blobs");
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

    void blobEntry(int fd, DirectoryEntry& entry, Part& part) {
        part.hasEntries = true;
        struct stat info;
        if (entry.type == DT_LNK) {
            part.otherBlobs = true;
            return;
        }
        if (fstatat(fd, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            part.failed = part.failed || errno != ENOENT;
            return;
        }
        if (S_ISLNK(info.st_mode)) {
            part.otherBlobs = true;
            return;
        }
        if (S_ISDIR(info.st_mode)) {
            part.otherBlobs = true;
            if (!onMount(fd, entry.name, info)) {
                part.failed = true;
                return;
            }
            size_ += info.st_size;
            part.ownFolders.push_back(identityOf(info));
            part.subfolders.push_back(entry.name);
            return;
        }
        size_ += info.st_size;
        if (!S_ISREG(info.st_mode)) {
            part.otherBlobs = true;
            return;
        }
        part.ownFiles.push_back(identityOf(info));
        HubBlob blob{std::move(entry.name), reclaimFile(info), info.st_mtime, info.st_atime};
        if (endsWith(blob.name, ".incomplete")) {
            part.incomplete.push_back(std::move(blob));
        } else if (holds(keptNames_, blob.name)) {
            if (holds(keptWeights_, blob.name)) part.weights.push_back(std::move(blob));
        } else if (holds(staleNames_, blob.name)) {
            part.staleBlobs.push_back(std::move(blob));
        } else {
            part.unlinkedBlobs = true;
        }
    }

    // Sizes a folder that holds no snapshot, noting what lies in it.
    Part sizeTree(int fd, int depth) {
        Part part;
        std::vector<DirectoryEntry> entries;
        part.failed = readDirectoryEntries(fd, entries) != 0;
        for (const auto& entry : entries) {
            struct stat info;
            if (entry.type == DT_LNK) {
                part.hasEntries = true;
                continue;
            }
            if (fstatat(fd, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
                part.failed = part.failed || errno != ENOENT;
                continue;
            }
            if (!S_ISDIR(info.st_mode)) {
                part.hasEntries = true;
                if (S_ISLNK(info.st_mode)) continue;
                size_ += info.st_size;
                if (S_ISREG(info.st_mode)) part.ownFiles.push_back(identityOf(info));
                continue;
            }
            if (!onMount(fd, entry.name, info)) {
                part.failed = true;
                continue;
            }
            size_ += info.st_size;
            part.ownFolders.push_back(identityOf(info));
            UniqueFd sub(depth + 1 < kMaximumDepth ? openat(fd, entry.name.c_str(), kOpenFolder) : -1);
            if (!sub.valid()) {
                part.failed = part.failed || depth + 1 >= kMaximumDepth || errno != ENOENT;
                continue;
            }
            Part inner = sizeTree(sub.get(), depth + 1);
            part.failed = part.failed || inner.failed;
            part.hasEntries = part.hasEntries || inner.hasEntries;
            appendAll(part.ownFiles, inner.ownFiles);
            appendAll(part.ownFolders, inner.ownFolders);
        }
        return part;
    }

    void unknown(const std::string& path) {
        std::lock_guard lock(mutex_);
        out_.complete = false;
        if (out_.unknownLinks.empty()) out_.unknownLinks = path;
    }

    void merge(Part part, const std::string& path) {
        std::lock_guard lock(mutex_);
        mergeLocked(part, path);
    }

    // With mutex_ held.
    void mergeLocked(Part& part, const std::string& path) {
        out_.complete = out_.complete && !part.failed;
        if (part.reached.unresolved && out_.unknownLinks.empty()) out_.unknownLinks = path;
        out_.hasEntries = out_.hasEntries || part.hasEntries;
        if (part.otherBlobs || part.unlinkedBlobs || part.otherWeightLinks) out_.weightDigests.insert("");
        appendAll(out_.ownFiles, part.ownFiles);
        appendAll(out_.ownFolders, part.ownFolders);
        appendAll(out_.reachedFiles, part.reached.files);
        appendAll(out_.reachedFolders, part.reached.folders);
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
    reached.unresolved = !reachFolder(folder.get(), reached, 0, budget) || reached.unresolved;
    return reached;
}

HubRepositoryContents walkHubRepository(const std::string& path, WorkPool& pool) {
    return RepositoryWalk(path, pool).run();
}

}  // namespace tarnwick
