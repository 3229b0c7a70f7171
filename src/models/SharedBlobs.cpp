#include "models/SharedBlobs.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <utility>

#include "platform/PathText.h"
#include "platform/Text.h"

namespace tarnwick {

std::vector<std::vector<std::string>> groupsSharingBlobs(const std::vector<std::string>& folders) {
    std::vector<std::vector<std::string>> groups;
    std::map<std::pair<dev_t, ino_t>, size_t> byIdentity;
    for (const auto& folder : folders) {
        struct stat info;
        const std::string blobs = folder + "/blobs";
        if (stat(blobs.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            groups.push_back({folder});
            continue;
        }
        auto [group, added] = byIdentity.emplace(std::pair{info.st_dev, info.st_ino}, groups.size());
        if (added) {
            groups.push_back({folder});
        } else {
            groups[group->second].push_back(folder);
        }
    }
    return groups;
}

void keepSharedBlobs(const std::vector<std::vector<std::string>>& groups,
                     std::vector<ReclaimFinding>& findings, std::vector<WeightCopy>& copies,
                     std::vector<std::string>& warnings) {
    std::vector<std::string> shared;
    for (const auto& group : groups) {
        if (group.size() < 2) continue;
        for (const auto& folder : group) shared.push_back(folder + "/blobs");
        warnings.push_back(joinStrings(group, ", ") +
                           ": one blobs folder, so none of its blobs is proposed as unused");
    }
    if (shared.empty()) return;
    auto reaches = [&](const std::string& path) {
        return std::any_of(shared.begin(), shared.end(), [&](const std::string& blobs) {
            return isSameOrInside(path, blobs) || isSameOrInside(blobs, path);
        });
    };
    auto anyReaches = [&](const std::vector<std::string>& paths) {
        return std::any_of(paths.begin(), paths.end(), reaches);
    };
    std::erase_if(findings, [&](const ReclaimFinding& finding) { return anyReaches(finding.paths); });
    // Such a copy may still be the one kept; an empty digest among what goes keeps it from going.
    for (auto& copy : copies) {
        if (anyReaches(copy.removal) || (!copy.removalTree.empty() && reaches(copy.removalTree)))
            copy.removalWeights.insert("");
    }
}

}  // namespace tarnwick
