#include "models/ModelStore.h"

#include "platform/Text.h"

namespace tarnwick {

void ModelStore::size(std::vector<LocalModel>&, const std::map<std::string, int64_t>&, WorkGroup&) const {}

ModelDeletionPlan ModelStore::plan(const LocalModel& model, const ModelRemovalTools& tools,
                                   InodeLedger& ledger) const {
    return planWholeModel(model, tools, ledger);
}

ModelDeletionResult ModelStore::remove(const LocalModel& model, const ModelRemovalTools& tools) const {
    return removeWholeModel(model, tools);
}

ModelDeletionPlan planWholeModel(const LocalModel& model, const ModelRemovalTools& tools,
                                 InodeLedger& ledger) {
    ModelDeletionPlan result;
    result.targets.push_back(tools.deletion.planItem(model.path, false, {}, false, ledger));
    return result;
}

ModelDeletionResult removeWholeModel(const LocalModel& model, const ModelRemovalTools& tools) {
    DeletionReport report = tools.deletion.deleteItem(model.path, false, {}, false);
    if (report.failures.empty()) {
        return {true,
                tools.deletion.movesToTrash() ? "Moved model " + model.name + " to the Trash."
                                              : "Removed model " + model.name + ".",
                report};
    }
    return {false, "Could not remove " + model.name + ": " + joinStrings(report.failures, "; "), report};
}

}  // namespace tarnwick
