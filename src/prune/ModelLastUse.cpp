#include "prune/ModelLastUse.h"

#include "models/ModelStore.h"

namespace tarnwick {

std::optional<time_t> lastUseOf(const LocalModel& model) {
    auto kind = model.store();
    const ModelStore* store = kind ? modelStore(*kind) : nullptr;
    if (store == nullptr) return std::nullopt;
    return store->lastUse(model);
}

}  // namespace tarnwick
