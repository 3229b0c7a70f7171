#include "deletion/FolderOutcomes.h"

namespace tarnwick {

DeletionReport WalkOutcomes::report() && {
    DeletionReport result;
    result.preserved.reserve(kept_.size());
    for (auto& kept : kept_) {
        std::string path = paths_.pathOf(kept.folder).append("/").append(kept.name);
        result.preservationReasons.emplace(path, std::move(kept.reason));
        if (kept.size) result.preservedSizes.emplace(path, *kept.size);
        result.preserved.push_back(std::move(path));
    }
    result.removed = std::move(paths_);
    result.failures = std::move(failures_);
    return result;
}

}  // namespace tarnwick
