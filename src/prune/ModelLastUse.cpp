#include "prune/ModelLastUse.h"

#include <algorithm>

#include "models/ModelStore.h"

namespace tarnwick {

std::optional<time_t> lastUseOf(const LocalModel& model) {
    ModelTimes times{model.lastUsed, model.lastChanged};
    if (!times.lastUsed) {
        auto kind = model.store();
        const ModelStore* store = kind ? modelStore(*kind) : nullptr;
        if (store != nullptr) times = store->lastUse(model);
    }
    // Without an access time nobody can tell the files were not read since they were written.
    if (!times.lastUsed) return std::nullopt;
    return std::max(*times.lastUsed, times.lastChanged.value_or(*times.lastUsed));
}

}  // namespace tarnwick
