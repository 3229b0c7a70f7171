#include "models/ModelDeletionService.h"

namespace tarnwick {

namespace {

// A model found by discovery has its store's rules; any other source goes as its path, whole.
const ModelStore* storeOf(const LocalModel& model) {
    auto kind = model.store();
    return kind ? modelStore(*kind) : nullptr;
}

}  // namespace

ModelDeletionPlan ModelDeletionService::plan(const std::string& name, const std::string& source,
                                             const std::string& path, InodeLedger& ledger) const {
    LocalModel model{name, source, 0, path, false};
    ModelRemovalTools tools{*commands_, *deletion_, stores_};
    const ModelStore* store = storeOf(model);
    return store ? store->plan(model, tools, ledger) : planWholeModel(model, tools, ledger);
}

ModelDeletionResult ModelDeletionService::deleteModel(const std::string& name, const std::string& source,
                                                      const std::string& path) const {
    LocalModel model{name, source, 0, path, false};
    ModelRemovalTools tools{*commands_, *deletion_, stores_};
    const ModelStore* store = storeOf(model);
    return store ? store->remove(model, tools) : removeWholeModel(model, tools);
}

}  // namespace tarnwick
