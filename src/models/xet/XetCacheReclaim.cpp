#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "models/StoreReclaim.h"
#include "platform/DirectoryEntries.h"
#include "platform/OpenFolderFlags.h"
#include "platform/UniqueFd.h"

namespace tarnwick {

namespace {

// What the Xet client keeps below each endpoint's folder; anything else there is left alone.
constexpr const char* kCacheFolders[] = {"chunk-cache", "shard-cache"};

}  // namespace

StoreScan scanXetCache(const std::string& cache, time_t now) {
    StoreScan scan;
    UniqueFd root(open(cache.c_str(), kOpenFolder));
    if (!root.valid()) return scan;
    std::vector<DirectoryEntry> endpoints;
    if (readDirectoryEntries(root.get(), endpoints) != 0) {
        scan.warnings.push_back(cache + ": the Xet cache could not be read whole; it is kept");
        return scan;
    }
    std::sort(endpoints.begin(), endpoints.end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
    ReclaimFinding finding;
    finding.kind = ReclaimKind::huggingFaceXetCache;
    finding.store = cache;
    for (const auto& endpoint : endpoints) {
        // Opened beneath the cache without following a link: a linked folder is not the cache's.
        UniqueFd endpointFd(openat(root.get(), endpoint.name.c_str(), kOpenFolder));
        if (!endpointFd.valid()) continue;
        for (const char* name : kCacheFolders) {
            UniqueFd opened(openat(endpointFd.get(), name, kOpenFolder));
            if (!opened.valid()) continue;
            // One walk: the files to size, and whether a download under way writes to them.
            const std::string folder = cache + "/" + endpoint.name + "/" + name;
            bool written = false;
            std::vector<ReclaimFile> files;
            bool complete =
                walkEntries(opened.get(), [&](int fd, const std::string& entry, unsigned char type) {
                    if (type != DT_REG) return true;
                    struct stat file;
                    if (fstatat(fd, entry.c_str(), &file, AT_SYMLINK_NOFOLLOW) != 0) return false;
                    written = written || now - file.st_mtime < kInProgressSeconds;
                    files.push_back(reclaimFile(file));
                    return true;
                });
            if (!complete) {
                scan.warnings.push_back(folder + ": could not be read whole; the Xet cache is kept");
                return scan;
            }
            if (written) return scan;
            finding.paths.push_back(folder);
            finding.files.insert(finding.files.end(), files.begin(), files.end());
        }
    }
    if (finding.paths.empty()) return scan;
    finding.description = "Xet chunk cache in " + cache;
    scan.findings.push_back(std::move(finding));
    return scan;
}

}  // namespace tarnwick
