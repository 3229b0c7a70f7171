// HuggingFace hub cache: revisions no ref points to, broken downloads, old locks, empty repositories.
#include <fcntl.h>

#include <algorithm>
#include <iterator>
#include <memory>

#include "models/ModelDiscovery.h"
#include "models/StoreReclaim.h"
#include "models/huggingface/HubRepositoryWalk.h"
#include "platform/DirectoryEntries.h"
#include "platform/FolderWalk.h"
#include "platform/LockProbe.h"
#include "platform/OpenFolderFlags.h"
#include "platform/Text.h"
#include "platform/UniqueFd.h"
#include "platform/WorkPool.h"

namespace tarnwick {

namespace {

// .locks/REPOSITORY holds its locks flat; this leaves room for a layout that nests them.
constexpr size_t kMaximumLockDepth = 8;

bool isRepository(const std::string& name) {
    return startsWith(name, "models--") || startsWith(name, "datasets--") || startsWith(name, "spaces--");
}

// The repository folders of the hub, sorted; `complete` false when the hub cannot all be listed.
// A repository that is a link is not walked, but what it reaches is kept (`reached`).
std::vector<std::string> repositories(const std::string& hub, bool& complete, HubReached& reached) {
    std::vector<std::string> folders;
    UniqueFd fd(open(hub.c_str(), kOpenFolder));
    if (!fd.valid()) {
        complete = errno == ENOENT;
        return folders;
    }
    std::vector<DirectoryEntry> entries;
    complete = readDirectoryEntries(fd.get(), entries) == 0;
    for (auto& entry : entries) {
        if (!isRepository(entry.name)) continue;
        struct stat info;
        if (fstatat(fd.get(), entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            complete = complete && errno == ENOENT;
            continue;
        }
        if (S_ISLNK(info.st_mode)) {
            HubReached through = reachThroughLink(fd.get(), entry.name);
            reached.files.insert(reached.files.end(), through.files.begin(), through.files.end());
            reached.folders.insert(reached.folders.end(), through.folders.begin(), through.folders.end());
            complete = complete && !through.unresolved;
        }
        if (S_ISDIR(info.st_mode)) folders.push_back(std::move(entry.name));
    }
    std::sort(folders.begin(), folders.end());
    return folders;
}

bool meets(const std::vector<FileIdentity>& sorted, const std::vector<FileIdentity>& others) {
    return std::any_of(others.begin(), others.end(), [&](const FileIdentity& identity) {
        return std::binary_search(sorted.begin(), sorted.end(), identity);
    });
}

// What links across the whole hub reach by identity, and whether every link could be followed.
struct HubReach {
    std::vector<FileIdentity> files;
    std::vector<FileIdentity> folders;
    /// A place whose links could not all be known, or empty.
    std::string unknownAt;
};

// The findings of one walked repository, once every repository of the hub is walked.
class RepositoryFindings {
public:
    RepositoryFindings(const std::string& hub, const std::string& folder, HubRepositoryContents& contents,
                       const HubReach& reach, time_t now, StoreScan& scan)
        : hub_(hub), path_(hub + "/" + folder), contents_(contents), reach_(reach), now_(now), scan_(scan) {
        name_ = startsWith(folder, "datasets--") ? ModelDiscovery::huggingFaceDatasetName(folder)
                                                 : ModelDiscovery::huggingFaceName(folder);
    }

    void run() {
        if (!contents_.found) {
            if (contents_.error != 0)
                scan_.warnings.push_back(path_ + ": cannot be read, so nothing in it is proposed");
            return;
        }
        scan_.repositorySizes[path_] = contents_.size;
        if (contents_.complete && !contents_.hasEntries) {
            // A folder made this last hour may be a download just starting.
            if (now_ - contents_.modified >= kInProgressSeconds)
                add(ReclaimKind::huggingFaceEmpty, "Empty repository " + name_, {path_}, {});
            return;
        }
        incomplete();
        if (!contents_.refsRead) {
            scan_.warnings.push_back(name_ + ": a ref could not be read, so no revision of it is proposed");
            return;
        }
        if (!contents_.complete) {
            scan_.warnings.push_back(
                name_ + ": its snapshots could not all be read, so no revision of it is proposed");
            return;
        }
        if (!reach_.unknownAt.empty()) return;  // the hub says so once
        revisions();
    }

private:
    void add(ReclaimKind kind, std::string description, std::vector<std::string> paths,
             std::vector<ReclaimFile> files) {
        scan_.findings.push_back(
            {kind, hub_, std::move(description), std::move(paths), 0, "", {}, 0, std::move(files)});
    }

    void incomplete() {
        for (const auto& blob : contents_.incomplete) {
            const std::string path = path_ + "/blobs/" + blob.name;
            if (now_ - blob.modified < kInProgressSeconds) {
                scan_.warnings.push_back(path +
                                         ": written to in the last hour, perhaps by a download; left alone");
                continue;
            }
            add(ReclaimKind::huggingFaceIncomplete, "Incomplete download in " + name_, {path}, {blob.file});
        }
    }

    // Revisions no ref names, each with the blobs no other snapshot of the hub links to.
    void revisions() {
        // A blob two stale revisions share goes with the first of them.
        std::vector<bool> given(contents_.staleBlobs.size(), false);
        for (auto& snapshot : contents_.stale) {
            // A stale revision a link elsewhere reaches into is still in use.
            std::vector<FileIdentity> files;
            for (const auto& file : snapshot.files) files.push_back({file.device, file.inode});
            if (meets(reach_.folders, snapshot.folders) || meets(reach_.files, files)) continue;
            std::vector<std::string> paths{path_ + "/snapshots/" + snapshot.revision};
            std::vector<ReclaimFile> held = std::move(snapshot.files);
            for (const auto& blob : snapshot.blobs) {
                auto found = std::lower_bound(
                    contents_.staleBlobs.begin(), contents_.staleBlobs.end(), blob,
                    [](const HubBlob& candidate, const std::string& name) { return candidate.name < name; });
                if (found == contents_.staleBlobs.end() || found->name != blob) continue;  // kept, or gone
                if (std::binary_search(reach_.files.begin(), reach_.files.end(),
                                       FileIdentity{found->file.device, found->file.inode}))
                    continue;
                auto index = static_cast<size_t>(found - contents_.staleBlobs.begin());
                if (given[index]) continue;
                given[index] = true;
                paths.push_back(path_ + "/blobs/" + blob);
                held.push_back(found->file);
            }
            add(ReclaimKind::huggingFaceRevisions, name_ + " revision " + shortDigest(snapshot.revision),
                std::move(paths), std::move(held));
        }
    }

    std::string hub_;
    std::string path_;
    std::string name_;
    HubRepositoryContents& contents_;
    const HubReach& reach_;
    time_t now_;
    StoreScan& scan_;
};

// Old lock files of one repository, each probed: one a process holds is never proposed.
class Locks {
public:
    Locks(const std::string& hub, const std::string& folder, time_t now) : now_(now) {
        name_ = startsWith(folder, "datasets--") ? ModelDiscovery::huggingFaceDatasetName(folder)
                                                 : ModelDiscovery::huggingFaceName(folder);
        collect(hub + "/.locks/" + folder);
    }

    void addTo(const std::string& hub, StoreScan& scan) {
        scan.warnings.insert(scan.warnings.end(), warnings_.begin(), warnings_.end());
        if (paths_.empty()) return;
        scan.findings.push_back({ReclaimKind::huggingFaceLocks,
                                 hub,
                                 "Old locks of " + name_,
                                 std::move(paths_),
                                 0,
                                 "",
                                 {},
                                 0,
                                 std::move(files_)});
    }

private:
    // The old locks below `folder` (never through a link, itself included), in path order.
    void collect(const std::string& folder) {
        UniqueFd fd(open(folder.c_str(), kOpenFolder));
        if (!fd.valid()) return;
        FolderWalkOptions options;
        options.maxDepth = kMaximumLockDepth;
        options.sameFileSystem = false;
        options.statEntries = true;
        std::vector<std::pair<std::string, ReclaimFile>> found;
        // What cannot be read proposes nothing, so the walk's completeness does not matter here.
        (void)walkFolderAt(fd.get(), folder, options, [&](const WalkEntry& entry) {
            const struct stat& info = *entry.status;
            if (!S_ISREG(info.st_mode) || !endsWith(entry.name, ".lock")) return true;
            if (now_ - info.st_mtime < kStaleLockSeconds) return true;
            std::string path = entry.folderPath + "/" + entry.name;
            LockHolding holding = probeLock(path, info);
            if (holding == LockHolding::held) {
                warnings_.push_back(path + ": held by a running process; left alone");
            } else if (holding == LockHolding::unknown) {
                warnings_.push_back(path + ": cannot tell whether a process holds it; left alone");
            } else {
                found.emplace_back(std::move(path), reclaimFile(info));
            }
            return true;
        });
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::sort(warnings_.begin(), warnings_.end());
        for (auto& [path, file] : found) {
            paths_.push_back(std::move(path));
            files_.push_back(file);
        }
    }

    std::string name_;
    time_t now_;
    std::vector<std::string> paths_;
    std::vector<ReclaimFile> files_;
    std::vector<std::string> warnings_;
};

// The weights named by their SHA-256 that a kept revision of a repository read whole uses. Removing
// one takes the repository, so every copy refers to its one removal; the blobs' own list is let go.
std::vector<WeightCopy> weightCopies(const std::string& hub, const std::string& folder,
                                     HubRepositoryContents& contents,
                                     std::shared_ptr<WeightRemoval>& removal) {
    std::vector<WeightCopy> copies;
    if (!contents.found || !contents.refsRead || !contents.complete || contents.weights.empty())
        return copies;
    const std::string path = hub + "/" + folder;
    removal = std::make_shared<WeightRemoval>();
    removal->storeName = modelStoreName(ModelStoreKind::huggingFace);
    removal->storeFolder = hub;
    removal->models = {startsWith(folder, "datasets--") ? ModelDiscovery::huggingFaceDatasetName(folder)
                                                        : ModelDiscovery::huggingFaceName(folder)};
    removal->paths = {path};
    removal->tree = path;
    removal->weights = std::move(contents.weightDigests);
    copies.reserve(contents.weights.size());
    for (const auto& blob : contents.weights) {
        WeightCopy copy;
        copy.digest = lowercase(blob.name);
        copy.path = path + "/blobs/" + blob.name;
        copy.file = blob.file;
        copy.lastUsed = std::max(blob.accessed, blob.modified);
        copy.removal = removal;
        copies.push_back(std::move(copy));
    }
    contents.weights = {};
    return copies;
}

// One repository as its task left it.
struct RepositoryLook {
    std::unique_ptr<Locks> locks;
    HubRepositoryContents contents;
    std::shared_ptr<WeightRemoval> removal;
    std::vector<WeightCopy> copies;
};

}  // namespace

StoreScan scanHuggingFaceHub(const std::string& hub, time_t now) {
    StoreScan scan;
    bool listed = true;
    HubReached linked;
    const std::vector<std::string> folders = repositories(hub, listed, linked);
    std::vector<RepositoryLook> looks(folders.size());
    WorkPool& pool = WorkPool::shared();
    {
        WorkGroup group(pool);
        for (size_t i = 0; i < folders.size(); ++i) {
            group.submit([&, i] {
                RepositoryLook& look = looks[i];
                look.locks = std::make_unique<Locks>(hub, folders[i], now);
                look.contents = walkHubRepository(hub + "/" + folders[i], pool);
                look.copies = weightCopies(hub, folders[i], look.contents, look.removal);
            });
        }
        group.wait();
    }
    HubReach reach{std::move(linked.files), std::move(linked.folders), listed ? "" : hub};
    size_t copies = 0;
    for (const auto& look : looks) {
        const HubRepositoryContents& repository = look.contents;
        reach.files.insert(reach.files.end(), repository.reachedFiles.begin(), repository.reachedFiles.end());
        reach.folders.insert(reach.folders.end(), repository.reachedFolders.begin(),
                             repository.reachedFolders.end());
        if (reach.unknownAt.empty()) reach.unknownAt = repository.unknownLinks;
        copies += look.copies.size();
    }
    std::sort(reach.files.begin(), reach.files.end());
    std::sort(reach.folders.begin(), reach.folders.end());
    if (!reach.unknownAt.empty()) {
        scan.warnings.push_back(reach.unknownAt +
                                ": what its links name could not all be known, so no HuggingFace revision "
                                "is proposed");
    }
    scan.copies.reserve(copies);
    for (size_t i = 0; i < folders.size(); ++i) {
        RepositoryLook& look = looks[i];
        look.locks->addTo(hub, scan);
        RepositoryFindings(hub, folders[i], look.contents, reach, now, scan).run();
        // What a link elsewhere reaches, or a hub whose links are not all known, must not go.
        if (look.removal && (!reach.unknownAt.empty() || meets(look.contents.ownFiles, reach.files) ||
                             meets(look.contents.ownFolders, reach.folders)))
            look.removal->weights.insert("");
        std::move(look.copies.begin(), look.copies.end(), std::back_inserter(scan.copies));
        look = RepositoryLook{};  // what is kept of it lives in the findings and copies now
    }
    return scan;
}

}  // namespace tarnwick
