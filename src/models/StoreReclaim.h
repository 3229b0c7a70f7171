#pragma once

// The per-store halves of the reclaim scan; only ReclaimScan.cpp and its tests use them.

#include <sys/stat.h>

#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "models/ReclaimFinding.h"
#include "models/ReclaimScan.h"
#include "models/lmstudio/GgufDigestCache.h"

namespace tarnwick {

/// A file written to this recently may belong to a download or pull still running.
inline constexpr time_t kInProgressSeconds = 60 * 60;
/// A partial file written to this recently belongs to a pull that may still be resumed.
inline constexpr time_t kInterruptedPullSeconds = 24 * 60 * 60;
/// A lock file untouched this long belongs to no running download.
inline constexpr time_t kStaleLockSeconds = 24 * 60 * 60;

/// What removing one store's copy of some weights takes: the models that need it, whole. One
/// record serves every copy it is the removal of (a hub repository's weights all go with it).
struct WeightRemoval {
    /// "Ollama", "HuggingFace" or "LM Studio".
    std::string storeName;
    std::string storeFolder;
    /// The models that need it.
    std::vector<std::string> models;
    /// What goes with it: the models whole, so that none is left without its files.
    std::vector<std::string> paths;
    std::vector<ReclaimFile> files;
    /// A folder that goes with it whole: its files are read only when the copy is to be removed,
    /// since most weights have no second copy.
    std::string tree;
    /// The digests of the weight files that go with it besides the copies that refer to it (naming
    /// a copy's own as well does no harm); an empty one for weights that have none (they cannot be
    /// elsewhere, so the removal is never proposed).
    std::set<std::string> weights;
};

/// One store's copy of some weights.
struct WeightCopy {
    std::string digest;
    std::string path;
    ReclaimFile file;
    /// When it was last read or written.
    time_t lastUsed = 0;
    std::shared_ptr<const WeightRemoval> removal;
};

/// What one store holds that nothing uses, and its weights for the duplicate search.
struct StoreScan {
    std::vector<ReclaimFinding> findings;
    std::vector<std::string> warnings;
    std::vector<WeightCopy> copies;
    /// Each hub repository's size, as getFolderSize gives it, from the same walk.
    std::map<std::string, int64_t> repositorySizes;
};

/// The Ollama stores that share one blobs folder, as one store: their manifests together decide
/// what is used.
[[nodiscard]] StoreScan scanOllamaStores(const std::vector<std::string>& stores, time_t now);
/// Every repository of the hub cache ("models--org--name", "datasets--…", "spaces--…"), each walked
/// once on the process's pool; a blob is proposed only when no snapshot of the hub links to it.
[[nodiscard]] StoreScan scanHuggingFaceHub(const std::string& hub, time_t now);
/// `digests`, when given, hashes each GGUF file (once per file version) for the duplicate search.
[[nodiscard]] StoreScan scanLMStudioRoot(const std::string& root, time_t now, GgufDigestCache* digests);
/// The Xet cache's chunk and shard caches, which no model owns (the client fetches again what it
/// misses); nothing while one of its files was written in the last hour.
[[nodiscard]] StoreScan scanXetCache(const std::string& cache, time_t now);
/// The unfinished downloads directly in the folder that were not written to for a day (a tool may
/// resume one sooner), one finding each.
[[nodiscard]] StoreScan scanDownloadPartials(const DownloadFolder& download, time_t now);
/// One finding per digest found in more than one file.
[[nodiscard]] std::vector<ReclaimFinding> duplicateFindings(const std::vector<WeightCopy>& copies);

// Helpers the store scans share.

[[nodiscard]] ReclaimFile reclaimFile(const struct stat& info);
/// 64 hexadecimal digits.
[[nodiscard]] bool isSha256Hex(std::string_view text);
[[nodiscard]] std::string lowercase(std::string text);
/// The entry's own status, never through a link; none when it cannot be read.
[[nodiscard]] std::optional<struct stat> statNoFollow(const std::string& path);
/// The first characters of a digest, for a row.
[[nodiscard]] std::string shortDigest(const std::string& digest);

/// Calls `visit(folder, name, type)` for every entry below the open folder `fd` that is not a
/// folder (`type` as dirent's d_type, looked up when the listing does not say), entering folders
/// but never a link. False when a part could not be read or `visit` returned false.
using EntryVisitor = std::function<bool(int folder, const std::string& name, unsigned char type)>;
[[nodiscard]] bool walkEntries(int fd, const EntryVisitor& visit);

/// What lies below a folder: its regular files, and whether it could all be read.
struct TreeContents {
    std::vector<ReclaimFile> files;
    /// Anything that is not a folder.
    bool hasEntries = false;
    bool complete = true;
};
/// The contents of the folder `path`, never following a link (the folder itself included).
[[nodiscard]] TreeContents treeContents(const std::string& path);

}  // namespace tarnwick
