// HuggingFace hub cache: revisions no ref points to, broken downloads, old locks, empty repositories.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "models/ModelDiscovery.h"
#include "models/StoreReclaim.h"
#include "platform/DirectoryEntries.h"
#include "platform/PathText.h"
#include "platform/SmallFile.h"
#include "platform/Text.h"
#include "platform/UniqueFd.h"

namespace tarnwick {

namespace {

constexpr const char* kStoreName = "HuggingFace";
constexpr size_t kMaximumRefBytes = 4096;
constexpr int kOpenFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

struct Listed {
    std::string name;
    struct stat info;
};

// The entries of a folder with their own status; none when it cannot be opened, and `complete`
// false when a part of it cannot be read.
std::optional<std::vector<Listed>> listed(const std::string& folder, bool& complete) {
    UniqueFd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        if (errno != ENOENT) complete = false;
        return std::nullopt;
    }
    std::vector<DirectoryEntry> entries;
    if (readDirectoryEntries(fd.get(), entries) != 0) complete = false;
    std::vector<Listed> found;
    for (const auto& entry : entries) {
        struct stat info;
        if (fstatat(fd.get(), entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            // Gone is nothing; one that cannot be looked at (a folder closed to search) is unknown.
            if (errno != ENOENT) complete = false;
            continue;
        }
        found.push_back({entry.name, info});
    }
    std::sort(found.begin(), found.end(), [](const Listed& a, const Listed& b) { return a.name < b.name; });
    return found;
}

// A whole commit id (SHA-1, or SHA-256): a snapshot folder is named by one, never by a part.
bool isCommit(const std::string& text) {
    return (text.size() == 40 || text.size() == 64) && std::all_of(text.begin(), text.end(), [](char c) {
               return std::isxdigit(static_cast<unsigned char>(c)) != 0;
           });
}

// Every commit a ref names, refs in subfolders ("refs/pr/1") included; false when one is unreadable.
bool readRefs(const std::string& folder, std::set<std::string>& commits, int depth = 0) {
    bool complete = true;
    auto entries = listed(folder, complete);
    if (!entries) return complete;
    for (const auto& entry : *entries) {
        const std::string path = folder + "/" + entry.name;
        if (S_ISDIR(entry.info.st_mode) && depth < 8) {
            complete = readRefs(path, commits, depth + 1) && complete;
        } else if (S_ISREG(entry.info.st_mode)) {
            auto text = readSmallRegularFile(path, kMaximumRefBytes);
            if (!text) return false;
            // An empty or garbled ref (a write cut short) still points somewhere unknown.
            std::string commit(trimWhitespace(*text));
            if (!isCommit(commit)) return false;
            commits.insert(lowercase(commit));  // a ref in capitals still names its snapshot
        } else {
            complete = false;  // a link or a deeper tree: what it names is not known
        }
    }
    return complete;
}

// The blob a snapshot's link names: "../../blobs/<name>" and the like.
std::optional<std::string> linkedBlob(const std::string& target) {
    if (lastComponent(parentOf(target)) != "blobs") return std::nullopt;
    return lastComponent(target);
}

// Files that hold a model's weights, as a snapshot names them.
bool isWeightFile(const std::string& name) {
    return endsWith(name, ".gguf") || endsWith(name, ".safetensors") || endsWith(name, ".bin");
}

struct Snapshot {
    std::string revision;
    std::string path;
    bool complete = true;
    /// Regular files lying in it rather than linked.
    std::vector<ReclaimFile> files;
    std::set<std::string> blobs;
    /// The blobs its weight files link to.
    std::set<std::string> weights;
    /// Links other than weight files' were seen but not read: `blobs` holds only the weights'.
    bool linksUnread = false;
};

// A look through one repository: every entry is listed once, links are read only when a finding may
// come of them, and a blob's status only when a finding holds it: nearly every blob belongs to a
// kept revision.
class RepositoryScan {
public:
    RepositoryScan(const std::string& hub, const std::string& folder, time_t now, StoreScan& scan)
        : hub_(hub), folder_(folder), path_(hub + "/" + folder), now_(now), scan_(scan) {
        name_ = startsWith(folder, "datasets--") ? ModelDiscovery::huggingFaceDatasetName(folder)
                                                 : ModelDiscovery::huggingFaceName(folder);
    }

    void run() {
        locks();
        UniqueFd repository(open(path_.c_str(), kOpenFolder));
        struct stat folder;
        if (!repository.valid() || fstat(repository.get(), &folder) != 0) {
            if (errno != ENOENT)
                scan_.warnings.push_back(path_ + ": cannot be read, so nothing in it is proposed");
            return;
        }
        readTopLevel(repository.get());
        refsRead_ = readRefs(path_ + "/refs", refs_);
        // Snapshots before blobs: what they link to tells which blobs matter.
        if (snapshotsFd_.valid()) readSnapshots();
        if (refsRead_ && complete_) complete_ = readEveryLinkIfNeeded();
        if (blobsFd_.valid()) complete_ = readBlobs() && complete_;
        if (complete_ && !hasEntries_) {
            // A folder made this last hour may be a download just starting.
            if (now_ - folder.st_mtime >= kInProgressSeconds)
                add(ReclaimKind::huggingFaceEmpty, "Empty repository " + name_, {path_}, {});
            return;
        }
        incomplete();
        revisions();
    }

private:
    void readTopLevel(int repository) {
        std::vector<DirectoryEntry> entries;
        complete_ = readDirectoryEntries(repository, entries) == 0;
        for (const auto& entry : entries) {
            struct stat info;
            if (fstatat(repository, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
                complete_ = complete_ && errno == ENOENT;
                continue;
            }
            if (!S_ISDIR(info.st_mode)) {
                hasEntries_ = true;
                // What is not a folder holds no blob or revision this scan can vouch for.
                if (entry.name == "blobs" || entry.name == "snapshots") complete_ = false;
                continue;
            }
            UniqueFd sub(openat(repository, entry.name.c_str(), kOpenFolder));
            if (!sub.valid()) {
                complete_ = false;
            } else if (entry.name == "blobs") {
                blobsFd_ = std::move(sub);
            } else if (entry.name == "snapshots") {
                snapshotsFd_ = std::move(sub);
            } else {
                complete_ = walkEntries(sub.get(),
                                        [&](int, const std::string&, unsigned char) {
                                            hasEntries_ = true;
                                            return true;
                                        }) &&
                            complete_;
            }
        }
    }

    // Looks at each entry of blobs/ as it is listed, keeping only the names a finding may need.
    bool readBlobs() {
        std::set<std::string> linked;
        for (const auto& snapshot : snapshots_) linked.insert(snapshot.blobs.begin(), snapshot.blobs.end());
        const int blobs = blobsFd_.get();
        bool complete = true;
        int error = forEachDirectoryEntry(blobs, [&](DirectoryEntry&& entry) {
            hasEntries_ = true;
            if (entry.type == DT_UNKNOWN) {
                auto info = status(blobs, entry.name);
                if (!info) return;
                entry.type = IFTODT(info->st_mode);
            }
            if (entry.type == DT_REG && endsWith(entry.name, ".incomplete")) {
                incompleteBlobs_.push_back(std::move(entry.name));
            } else if (entry.type == DT_REG) {
                unlinkedBlobs_ = unlinkedBlobs_ || linked.count(entry.name) == 0;
            } else {
                otherBlobs_ = true;
            }
            if (entry.type != DT_DIR) return;
            UniqueFd sub(openat(blobs, entry.name.c_str(), kOpenFolder));
            complete = sub.valid() &&
                       walkEntries(sub.get(), [](int, const std::string&, unsigned char) { return true; }) &&
                       complete;
        });
        std::sort(incompleteBlobs_.begin(), incompleteBlobs_.end());
        return error == 0 && complete;
    }

    void readSnapshots() {
        std::vector<DirectoryEntry> entries;
        complete_ = readDirectoryEntries(snapshotsFd_.get(), entries) == 0 && complete_;
        for (const auto& entry : entries) {
            Snapshot snapshot{entry.name, path_ + "/snapshots/" + entry.name};
            if (!readSnapshot(snapshot, false)) continue;
            complete_ = complete_ && snapshot.complete;
            snapshots_.push_back(std::move(snapshot));
        }
        std::sort(snapshots_.begin(), snapshots_.end(),
                  [](const Snapshot& a, const Snapshot& b) { return a.revision < b.revision; });
    }

    // Reads the folder of `snapshot`: its files, its weight files' links, and with `allLinks` every
    // link. False when it is no folder, so no revision.
    bool readSnapshot(Snapshot& snapshot, bool allLinks) {
        snapshot = Snapshot{snapshot.revision, snapshot.path};
        UniqueFd folder(openat(snapshotsFd_.get(), snapshot.revision.c_str(), kOpenFolder));
        if (!folder.valid()) {
            // A folder that cannot be read may be a revision; anything else is none.
            if (errno != ENOTDIR && errno != ELOOP && errno != ENOENT) complete_ = false;
            hasEntries_ = hasEntries_ || errno == ENOTDIR || errno == ELOOP;
            return false;
        }
        snapshot.complete =
            walkEntries(folder.get(), [&](int at, const std::string& name, unsigned char type) {
                hasEntries_ = true;
                return readSnapshotEntry(snapshot, at, name, type, allLinks);
            });
        return true;
    }

    static bool readSnapshotEntry(Snapshot& snapshot, int folder, const std::string& name, unsigned char type,
                                  bool allLinks) {
        if (type == DT_REG) {
            auto info = status(folder, name);
            if (!info) return errno == ENOENT;
            // Replaced by a link or another kind of entry since the listing: read again next time.
            if (!S_ISREG(info->st_mode)) return false;
            snapshot.files.push_back(reclaimFile(*info));
            return true;
        }
        if (type != DT_LNK) return true;
        const bool weights = isWeightFile(name);
        if (!weights && !allLinks) {
            snapshot.linksUnread = true;
            return true;
        }
        char target[PATH_MAX];
        ssize_t length = readlinkat(folder, name.c_str(), target, sizeof target);
        if (length < 0 || static_cast<size_t>(length) >= sizeof target) return length < 0 && errno == ENOENT;
        auto blob = linkedBlob(std::string(target, static_cast<size_t>(length)));
        if (!blob) return true;
        snapshot.blobs.insert(*blob);
        if (weights) snapshot.weights.insert(*blob);
        return true;
    }

    // Every link is read only when a finding may come of them: a revision no ref names, or weights
    // named by their digest, whose removal must know that no blob is left out.
    bool readEveryLinkIfNeeded() {
        bool unread = false, unnamed = false, digestNamed = false;
        for (const auto& snapshot : snapshots_) {
            digestNamed =
                digestNamed || std::any_of(snapshot.weights.begin(), snapshot.weights.end(),
                                           [](const std::string& blob) { return isSha256Hex(blob); });
            // Any revision no ref names, its own links all read or not: a blob it links may be one a
            // kept revision links by a name that is no weight file's.
            unnamed = unnamed || (!refs_.empty() && !named(snapshot));
            unread = unread || snapshot.linksUnread;
        }
        if (!unread || !(unnamed || digestNamed)) return true;
        bool complete = true;
        for (auto& snapshot : snapshots_) {
            if (snapshot.linksUnread && readSnapshot(snapshot, true)) {
                complete = complete && snapshot.complete;
            } else if (snapshot.linksUnread) {
                complete = false;  // gone or replaced since the first look
            }
        }
        return complete;
    }

    bool named(const Snapshot& snapshot) const { return refs_.count(lowercase(snapshot.revision)) != 0; }

    static std::optional<struct stat> status(int folder, const std::string& name) {
        struct stat info;
        if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
        return info;
    }

    // The status of a regular file in blobs/; none when it is gone or no longer one.
    std::optional<struct stat> blobStatus(const std::string& name) const {
        if (!blobsFd_.valid()) return std::nullopt;
        auto info = status(blobsFd_.get(), name);
        if (!info || !S_ISREG(info->st_mode)) return std::nullopt;
        return info;
    }

    void add(ReclaimKind kind, std::string description, std::vector<std::string> paths,
             std::vector<ReclaimFile> files) {
        scan_.findings.push_back(
            {kind, hub_, std::move(description), std::move(paths), 0, "", {}, 0, std::move(files)});
    }

    void locks() {
        std::vector<std::string> paths;
        std::vector<ReclaimFile> files;
        collectLocks(hub_ + "/.locks/" + folder_, paths, files, 0);
        if (!paths.empty()) add(ReclaimKind::huggingFaceLocks, "Old locks of " + name_, paths, files);
    }

    void collectLocks(const std::string& folder, std::vector<std::string>& paths,
                      std::vector<ReclaimFile>& files, int depth) {
        bool complete = true;
        auto entries = listed(folder, complete);
        if (!entries) return;
        for (const auto& entry : *entries) {
            std::string path = folder + "/" + entry.name;
            if (S_ISDIR(entry.info.st_mode) && depth < 8) collectLocks(path, paths, files, depth + 1);
            if (!S_ISREG(entry.info.st_mode) || !endsWith(entry.name, ".lock")) continue;
            if (now_ - entry.info.st_mtime < kStaleLockSeconds) continue;
            paths.push_back(path);
            files.push_back(reclaimFile(entry.info));
        }
    }

    void incomplete() {
        for (const auto& name : incompleteBlobs_) {
            auto info = blobStatus(name);
            if (!info) continue;
            const std::string path = path_ + "/blobs/" + name;
            if (now_ - info->st_mtime < kInProgressSeconds) {
                scan_.warnings.push_back(path +
                                         ": written to in the last hour, perhaps by a download; left alone");
                continue;
            }
            add(ReclaimKind::huggingFaceIncomplete, "Incomplete download in " + name_, {path},
                {reclaimFile(*info)});
        }
    }

    void revisions() {
        if (!refsRead_) {
            scan_.warnings.push_back(name_ + ": a ref could not be read, so no revision of it is proposed");
            return;
        }
        if (!complete_) {
            scan_.warnings.push_back(
                name_ + ": its snapshots could not all be read, so no revision of it is proposed");
            return;
        }
        std::set<std::string> kept;
        for (const auto& snapshot : snapshots_) {
            if (named(snapshot)) kept.insert(snapshot.blobs.begin(), snapshot.blobs.end());
        }
        copies(kept);
        // With no ref at all, every revision may be one a program asks for by its commit.
        if (refs_.empty()) return;
        std::set<std::string> given;
        for (const auto& snapshot : snapshots_) {
            if (named(snapshot)) continue;
            std::vector<std::string> paths{snapshot.path};
            std::vector<ReclaimFile> files = snapshot.files;
            for (const auto& blob : snapshot.blobs) {
                if (kept.count(blob) != 0 || !given.insert(blob).second) continue;
                auto info = blobStatus(blob);
                if (!info) continue;
                paths.push_back(path_ + "/blobs/" + blob);
                files.push_back(reclaimFile(*info));
            }
            add(ReclaimKind::huggingFaceRevisions, name_ + " revision " + shortDigest(snapshot.revision),
                std::move(paths), std::move(files));
        }
    }

    // A weight file's blob, named by its content's SHA-256, that a kept revision uses.
    void copies(const std::set<std::string>& kept) {
        // Removing it takes every blob: a weight blob without a digest for a name, a blob no snapshot
        // names and a file lying in a snapshot itself may be weights found nowhere else.
        std::set<std::string> weights;
        if (otherBlobs_ || unlinkedBlobs_) weights.insert("");
        for (const auto& snapshot : snapshots_) {
            if (!snapshot.files.empty()) weights.insert("");
            for (const auto& blob : snapshot.weights)
                weights.insert(isSha256Hex(blob) ? lowercase(blob) : "");
        }
        std::set<std::string> own;
        for (const auto& snapshot : snapshots_) {
            for (const auto& blob : snapshot.weights) {
                if (kept.count(blob) != 0 && isSha256Hex(blob)) own.insert(blob);
            }
        }
        for (const auto& blob : own) {
            auto info = blobStatus(blob);
            if (!info) continue;
            WeightCopy copy;
            copy.digest = lowercase(blob);
            copy.storeName = kStoreName;
            copy.storeFolder = hub_;
            copy.path = path_ + "/blobs/" + blob;
            copy.file = reclaimFile(*info);
            copy.lastUsed = std::max(info->st_atime, info->st_mtime);
            copy.models = {name_};
            copy.removal = {path_};
            copy.removalTree = path_;
            copy.removalWeights = weights;
            scan_.copies.push_back(std::move(copy));
        }
    }

    std::string hub_;
    std::string folder_;
    std::string path_;
    std::string name_;
    time_t now_;
    StoreScan& scan_;
    bool complete_ = true;
    /// Anything in the repository that is not a folder.
    bool hasEntries_ = false;
    std::set<std::string> refs_;
    bool refsRead_ = false;
    UniqueFd blobsFd_;
    UniqueFd snapshotsFd_;
    std::vector<Snapshot> snapshots_;
    std::vector<std::string> incompleteBlobs_;
    /// A regular file of blobs/ that no snapshot links to (known only once every link is read).
    bool unlinkedBlobs_ = false;
    /// Something in blobs/ that is not a regular file.
    bool otherBlobs_ = false;
};

}  // namespace

std::vector<std::string> huggingFaceRepositories(const std::string& hub) {
    bool complete = true;
    std::vector<std::string> folders;
    for (const auto& entry : listed(hub, complete).value_or(std::vector<Listed>{})) {
        const bool repository = startsWith(entry.name, "models--") || startsWith(entry.name, "datasets--") ||
                                startsWith(entry.name, "spaces--");
        if (repository && S_ISDIR(entry.info.st_mode)) folders.push_back(entry.name);
    }
    return folders;
}

StoreScan scanHuggingFaceRepository(const std::string& hub, const std::string& folder, time_t now) {
    StoreScan scan;
    RepositoryScan(hub, folder, now, scan).run();
    return scan;
}

}  // namespace tarnwick
