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
        for (const char* name : kCacheFolders) {
            const std::string folder = cache + "/" + endpoint.name + "/" + name;
            auto info = statNoFollow(folder);
            if (!info || !S_ISDIR(info->st_mode)) continue;
            // One walk: the files to size, and whether a download under way writes to them.
            UniqueFd opened(open(folder.c_str(), kOpenFolder));
            bool written = false;
            std::vector<ReclaimFile> files;
            bool complete = opened.valid() && walkEntries(opened.get(), [&](int fd, const std::string& entry,
                                                                            unsigned char type) {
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
