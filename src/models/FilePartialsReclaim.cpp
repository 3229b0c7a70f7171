#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "models/StoreReclaim.h"
#include "platform/DirectoryEntries.h"
#include "platform/OpenFolderFlags.h"
#include "platform/Text.h"
#include "platform/UniqueFd.h"

namespace tarnwick {

namespace {

bool isPartialName(const DownloadFolder& download, const std::string& name) {
    return std::any_of(download.partialPrefixes.begin(), download.partialPrefixes.end(),
                       [&](const std::string& prefix) { return startsWith(name, prefix); }) ||
           std::any_of(download.partialSuffixes.begin(), download.partialSuffixes.end(),
                       [&](const std::string& suffix) {
                           return name.size() > suffix.size() && endsWith(name, suffix);
                       });
}

}  // namespace

StoreScan scanDownloadPartials(const DownloadFolder& download, time_t now) {
    StoreScan scan;
    UniqueFd folder(open(download.folder.c_str(), kOpenFolder));
    if (!folder.valid()) return scan;
    std::vector<DirectoryEntry> entries;
    (void)readDirectoryEntries(folder.get(), entries);  // what could be read still counts
    std::sort(entries.begin(), entries.end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
    for (const auto& entry : entries) {
        if (!isPartialName(download, entry.name)) continue;
        struct stat info;
        if (fstatat(folder.get(), entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(info.st_mode) || now - info.st_mtime < kInterruptedPullSeconds) continue;
        ReclaimFinding finding;
        finding.kind = download.kind;
        finding.store = download.folder;
        finding.description = entry.name + " in " + download.folder;
        finding.paths = {download.folder + "/" + entry.name};
        finding.files = {reclaimFile(info)};
        scan.findings.push_back(std::move(finding));
    }
    return scan;
}

}  // namespace tarnwick
