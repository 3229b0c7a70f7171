#include "models/ollama/SharedBlobs.h"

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

}  // namespace tarnwick
