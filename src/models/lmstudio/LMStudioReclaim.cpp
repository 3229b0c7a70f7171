// LM Studio: downloads that never finished, folders left empty, and (when asked) its GGUF weights.
#include <fcntl.h>

#include <new>

#include "models/ModelDiscovery.h"
#include "models/StoreReclaim.h"
#include "platform/FolderWalk.h"
#include "platform/OpenFolderFlags.h"
#include "platform/Text.h"
#include "platform/UniqueFd.h"

namespace tarnwick {

namespace {

// The name LM Studio downloads to until the file is complete.
constexpr const char* kPartialSuffix = ".part";
// Models lie in root/publisher/model: partials there, and empty folders no deeper, are LM Studio's.
constexpr size_t kModelDepth = 2;

class RootScan {
public:
    RootScan(const std::string& root, time_t now, GgufDigestCache* digests, StoreScan& scan)
        : root_(root), now_(now), digests_(digests), scan_(scan) {}

    void run() {
        UniqueFd fd(open(root_.c_str(), kOpenFolder));
        if (!fd.valid()) return;
        FolderWalkOptions options;
        options.sameFileSystem = false;  // what lies on another disk mounted inside is read too
        options.statEntries = true;
        options.leave = [this](const std::string& path, size_t depth, bool whole) {
            leave(path, depth, whole);
        };
        open_.push_back(Folder{});  // the root
        auto outcome =
            walkFolderAt(fd.get(), root_, options, [this](const WalkEntry& entry) { return visit(entry); });
        if (outcome.aborted) throw std::bad_alloc();  // a root half looked through proposes nothing
    }

private:
    // A folder the walk is inside: whether it holds nothing but empty folders so far, those folders,
    // and whether it is old enough to be no download just starting.
    struct Folder {
        bool empty = true;
        std::vector<std::string> emptyChildren;
        bool settled = true;
    };

    // Entries come depth first: every folder deeper than an entry's is done with by then.
    bool visit(const WalkEntry& entry) {
        const struct stat& info = *entry.status;
        if (S_ISDIR(info.st_mode)) {
            // A folder made this last hour may be a download just starting.
            open_.push_back(Folder{true, {}, now_ - info.st_mtime >= kInProgressSeconds});
            return true;
        }
        open_[entry.depth].empty = false;
        if (S_ISREG(info.st_mode)) file(entry.folderPath + "/" + entry.name, entry.name, info, entry.depth);
        return true;
    }

    // Done with the folder `path`, whose entries lie at `depth`: one that holds something reports
    // its empty folders (the root always does), else its parent counts it as empty.
    void leave(const std::string& path, size_t depth, bool whole) {
        Folder done = std::move(open_.back());
        open_.pop_back();
        const bool empty = whole && done.empty;
        if (!empty || depth == 0) {
            if (depth >= kModelDepth) done.emptyChildren.clear();
            for (const auto& child : done.emptyChildren) {
                scan_.findings.push_back({ReclaimKind::lmStudioEmpty,
                                          root_,
                                          "Empty folder " + child.substr(root_.size() + 1),
                                          {child},
                                          0,
                                          "",
                                          {},
                                          0,
                                          {}});
            }
        }
        if (depth == 0) return;
        Folder& parent = open_.back();
        if (empty && done.settled) {
            parent.emptyChildren.push_back(path);
        } else {
            parent.empty = false;
        }
    }

    void file(const std::string& path, const std::string& name, const struct stat& info, size_t depth) {
        if (endsWith(name, kPartialSuffix)) {
            if (depth != kModelDepth) return;
            if (now_ - info.st_mtime < kInProgressSeconds) {
                scan_.warnings.push_back(path +
                                         ": written to in the last hour, perhaps by a download; left alone");
                return;
            }
            scan_.findings.push_back({ReclaimKind::lmStudioPartials,
                                      root_,
                                      "Partial download " + path.substr(root_.size() + 1),
                                      {path},
                                      0,
                                      "",
                                      {},
                                      0,
                                      {reclaimFile(info)}});
            return;
        }
        if (digests_ == nullptr || !endsWith(name, ".gguf")) return;
        auto digest = digests_->digest(path, info);
        if (!digest) return;
        WeightCopy copy;
        copy.digest = *digest;
        copy.path = path;
        copy.file = reclaimFile(info);
        copy.lastUsed = std::max(info.st_atime, info.st_mtime);
        auto removal = std::make_shared<WeightRemoval>();
        removal->storeName = modelStoreName(ModelStoreKind::lmStudio);
        removal->storeFolder = root_;
        removal->models = {path.substr(root_.size() + 1)};
        removal->paths = {path};
        removal->files = {copy.file};
        removal->weights = {copy.digest};
        copy.removal = std::move(removal);
        scan_.copies.push_back(std::move(copy));
    }

    std::string root_;
    time_t now_;
    GgufDigestCache* digests_;
    StoreScan& scan_;
    std::vector<Folder> open_;  // the root, then each folder down to the current one
};

}  // namespace

StoreScan scanLMStudioRoot(const std::string& root, time_t now, GgufDigestCache* digests) {
    StoreScan scan;
    RootScan(root, now, digests, scan).run();
    return scan;
}

}  // namespace tarnwick
