#include "cli/InventoryJson.h"

#include "cli/JsonDocument.h"
#include "controller/PublishedCodes.h"
#include "controller/UninstallerViewModel.h"
#include "docker/DockerSizeText.h"
#include "platform/TimeAgo.h"

namespace tarnwick {

namespace {

using json = JsonDocument;

json jsonTime(std::optional<int64_t> time) {
    const std::string text = utcTimeText(time);
    return text.empty() ? json(nullptr) : json(text);
}

json applications(const UninstallerViewModel& controller, bool detectedOnly) {
    json apps = json::array();
    for (const auto& app : controller.apps()) {
        if (detectedOnly && !app.isDetected) continue;
        apps.push_back({{"name", app.name},
                        {"displayName", app.displayName},
                        {"category", code(app.category)},
                        {"categoryLabel", rawValue(app.category)},
                        {"status", code(presence(app))},
                        {"statusLabel", statusText(app)},
                        {"paths", app.existingPaths},
                        {"administratorPaths", app.administratorPaths},
                        {"sizeBytes", jsonBytes(app.sizeBytes)},
                        {"lastUsed", jsonTime(app.lastUsed)}});
    }
    return apps;
}

json models(const UninstallerViewModel& controller) {
    json models = json::array();
    for (const auto& model : controller.localModels()) {
        auto store = model.store();
        // A model's size is 0 when it could not be read: unknown, not empty.
        json entry = {
            {"name", model.name},
            {"store", store ? json(code(*store)) : json(nullptr)},
            {"source", model.source},
            {"sizeBytes", jsonBytes(model.sizeBytes > 0 ? std::optional(model.sizeBytes) : std::nullopt)},
            {"ownSizeBytes", jsonBytes(model.ownSizeBytes)},
            {"path", model.path},
            {"lastUsed", jsonTime(model.lastUsed)},
            {"lastChanged", jsonTime(model.lastChanged)},
            {"canDelete", model.canDelete}};
        if (!model.canDelete) entry["cannotDeleteReason"] = model.cannotDeleteReason;
        models.push_back(std::move(entry));
    }
    return models;
}

std::string_view dockerState(const UninstallerViewModel& controller) {
    if (!controller.isDockerInstalled()) return "notInstalled";
    return controller.dockerDaemonRunning() ? "running" : "daemonUnavailable";
}

json docker(const UninstallerViewModel& controller) {
    return {{"state", dockerState(controller)},
            {"installed", controller.isDockerInstalled()},
            {"daemonRunning", controller.dockerDaemonRunning()},
            {"statusMessage", controller.dockerStatusMessage()}};
}

json containers(const UninstallerViewModel& controller) {
    json containers = json::array();
    for (const auto& c : controller.containers()) {
        containers.push_back({{"id", c.id},
                              {"name", c.name},
                              {"image", c.image},
                              {"state", c.isRunning() ? "running" : "stopped"},
                              {"status", c.status},
                              {"sizeBytes", jsonBytes(c.sizeBytes)}});
    }
    return containers;
}

json images(const UninstallerViewModel& controller) {
    json images = json::array();
    for (const auto& i : controller.dockerImages()) {
        // Without the exact figure, the size is read from Docker's text, rounded to three or four figures.
        const std::optional<int64_t> size = i.sizeBytes ? i.sizeBytes : dockerSizeBytes(i.size);
        images.push_back({{"imageID", i.imageID},
                          {"tags", i.tags},
                          {"sizeBytes", jsonBytes(size)},
                          {"sizeExact", i.sizeBytes.has_value() && i.sizeExact},
                          {"sizeText", i.size},
                          {"sharedBytes", jsonBytes(i.sharedBytes)},
                          {"uniqueBytes", jsonBytes(i.uniqueBytes)},
                          {"created", jsonTime(i.created)},
                          {"usage", code(i.usage)}});
    }
    return images;
}

json imageWarning(const UninstallerViewModel& controller) {
    const auto& warning = controller.dockerImageWarning();
    return warning ? json(*warning) : json(nullptr);
}

}  // namespace

std::string inventoryJson(const UninstallerViewModel& controller) {
    json out = jsonDocument("scan");
    out["applications"] = applications(controller, false);
    out["models"] = models(controller);
    out["docker"] = docker(controller);
    out["containers"] = containers(controller);
    out["images"] = images(controller);
    out["imageWarning"] = imageWarning(controller);
    return dumpedJson(out);
}

std::string inventoryListJson(const UninstallerViewModel& controller, InventoryList list) {
    static constexpr const char* kNames[] = {"appList", "appList", "modelList", "containerList", "imageList"};
    json out = jsonDocument(kNames[static_cast<int>(list)]);
    switch (list) {
        case InventoryList::applications:
        case InventoryList::detectedApplications:
            out["applications"] = applications(controller, list == InventoryList::detectedApplications);
            break;
        case InventoryList::models: out["models"] = models(controller); break;
        case InventoryList::containers:
            out["docker"] = docker(controller);
            out["containers"] = containers(controller);
            break;
        case InventoryList::images:
            out["docker"] = docker(controller);
            out["images"] = images(controller);
            out["imageWarning"] = imageWarning(controller);
            break;
    }
    return dumpedJson(out);
}

}  // namespace tarnwick
