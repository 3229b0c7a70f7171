#include "models/lmstudio/LMStudioModelStore.h"

#include "models/ModelDiscovery.h"

namespace tarnwick {

std::vector<LocalModel> LMStudioModelStore::find(const ModelDiscovery& discovery) const {
    return discovery.scanLMStudioModels();
}

std::vector<ReclaimKind> LMStudioModelStore::reclaimKinds() const {
    return {ReclaimKind::lmStudioPartials, ReclaimKind::lmStudioEmpty};
}

ModelTimes LMStudioModelStore::lastUse(const LocalModel& model) const { return newestTimes({model.path}); }

}  // namespace tarnwick
