// LM Studio: downloads that never finished, folders left empty, and (when asked) its GGUF weights.
#include <fcntl.h>

#include "models/ModelDiscovery.h"
#include "models/StoreReclaim.h"
#include "platform/DirectoryEntries.h"
#include "platform/FolderWalk.h"
#include "platform/OpenFolderFlags.h"
#include "platform/Text.h"
#include "platform/UniqueFd.h"

namespace tarnwick {

namespace {

// The name LM Studio downloads to until the file is complete.
constexpr const char* kPartialSuffix = ".part";
// Deeper than LM Studio lays out; a deeper folder is never reported empty.
constexpr int kMaximumDepth = static_cast<int>(kFolderWalkDepthLimit);
// Models lie in root/publisher/model: partials there, and empty folders no deeper, are LM Studio's.
constexpr int kModelDepth = 2;

class RootScan {
public:
    RootScan(const std::string& root, time_t now, GgufDigestCache* digests, StoreScan& scan)
        : root_(root), now_(now), digests_(digests), scan_(scan) {}

    void run() {
        UniqueFd fd(open(root_.c_str(), kOpenFolder));
        if (fd.valid()) (void)folder(fd.get(), root_, 0);
    }

private:
    // Whether the folder holds nothing but empty folders (then its parent reports it).
    bool folder(int fd, const std::string& path, int depth) {
        std::vector<DirectoryEntry> entries;
        bool empty = readDirectoryEntries(fd, entries) == 0;
        std::vector<std::string> emptyChildren;
        for (const auto& entry : entries) {
            const std::string child = path + "/" + entry.name;
            struct stat info;
            if (fstatat(fd, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
                empty = empty && errno == ENOENT;
                continue;
            }
            if (!S_ISDIR(info.st_mode)) {
                empty = false;
                if (S_ISREG(info.st_mode)) file(child, entry.name, info, depth);
                continue;
            }
            UniqueFd sub(openat(fd, entry.name.c_str(), kOpenFolder));
            // A folder made this last hour may be a download just starting.
            const bool settled = now_ - info.st_mtime >= kInProgressSeconds;
            if (!sub.valid() || depth >= kMaximumDepth || !folder(sub.get(), child, depth + 1) || !settled) {
                empty = false;
                continue;
            }
            emptyChildren.push_back(child);
        }
        // The root stays, so its empty folders are reported; a folder with something in it reports its own.
        if (!empty || depth == 0) {
            if (depth >= kModelDepth) emptyChildren.clear();
            for (const auto& child : emptyChildren) {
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
            return false;
        }
        return true;
    }

    void file(const std::string& path, const std::string& name, const struct stat& info, int depth) {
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
};

}  // namespace

StoreScan scanLMStudioRoot(const std::string& root, time_t now, GgufDigestCache* digests) {
    StoreScan scan;
    RootScan(root, now, digests, scan).run();
    return scan;
}

}  // namespace tarnwick
