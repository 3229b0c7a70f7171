#include "models/lmstudio/LMStudioModelStore.h"

#include "models/ModelDiscovery.h"

namespace tarnwick {

std::vector<LocalModel> LMStudioModelStore::find(const ModelDiscovery& discovery) const {
    return discovery.scanLMStudioModels();
}

std::vector<ReclaimKind> LMStudioModelStore::reclaimKinds() const {
    return {ReclaimKind::lmStudioPartials, ReclaimKind::lmStudioEmpty};
}

std::optional<time_t> LMStudioModelStore::lastUse(const LocalModel& model) const {
    return newestUse({model.path});
}

}  // namespace tarnwick
