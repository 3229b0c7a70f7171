#include "prune/ModelLastUse.h"

#include <algorithm>

#include "models/ModelStore.h"

namespace tarnwick {

std::optional<time_t> lastUseOf(const LocalModel& model) {
    if (model.lastUsed) return lastUseOf(model, AccessTimeRecording::fromMountInfo(""));
    return lastUseOf(model, AccessTimeRecording::current());
}

std::optional<time_t> lastUseOf(const LocalModel& model, const AccessTimeRecording& recording) {
    ModelTimes times{model.lastUsed, model.lastChanged};
    if (!times.lastUsed) {
        auto kind = model.store();
        const ModelStore* store = kind ? modelStore(*kind) : nullptr;
        // As the scan does: where reads are not recorded the store's access time is no last use.
        if (store != nullptr && recording.recordsAccess(model.path)) times = store->lastUse(model);
    }
    // Without an access time nobody can tell the files were not read since they were written.
    if (!times.lastUsed) return std::nullopt;
    return std::max(*times.lastUsed, times.lastChanged.value_or(*times.lastUsed));
}

}  // namespace tarnwick
