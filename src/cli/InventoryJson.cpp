#include "cli/InventoryJson.h"

#include <nlohmann/json.hpp>

#include "controller/UninstallerViewModel.h"
#include "docker/DockerSizeText.h"

namespace tarnwick {

namespace {

using json = nlohmann::ordered_json;

json document() {
    json header;
    header["schemaVersion"] = kJsonSchemaVersion;
    header["tarnwickVersion"] = TARNWICK_VERSION;
    return header;
}

json applications(const UninstallerViewModel& controller, bool detectedOnly) {
    json apps = json::array();
    for (const auto& app : controller.apps()) {
        if (detectedOnly && !app.isDetected) continue;
        apps.push_back({{"name", app.name},
                        {"displayName", app.displayName},
                        {"category", rawValue(app.category)},
                        {"status", statusText(app)},
                        {"paths", app.existingPaths},
                        {"administratorPaths", app.administratorPaths},
                        {"sizeBytes", app.sizeBytes.value_or(0)}});
    }
    return apps;
}

json models(const UninstallerViewModel& controller) {
    json models = json::array();
    for (const auto& model : controller.localModels()) {
        json entry = {{"name", model.name},
                      {"source", model.source},
                      {"sizeBytes", model.sizeBytes},
                      {"path", model.path}};
        if (model.ownSizeBytes) entry["ownSizeBytes"] = *model.ownSizeBytes;
        models.push_back(std::move(entry));
    }
    return models;
}

json docker(const UninstallerViewModel& controller) {
    return {{"installed", controller.isDockerInstalled()},
            {"daemonRunning", controller.dockerDaemonRunning()},
            {"statusMessage", controller.dockerStatusMessage()}};
}

json containers(const UninstallerViewModel& controller) {
    json containers = json::array();
    for (const auto& c : controller.containers()) {
        containers.push_back({{"id", c.id}, {"name", c.name}, {"image", c.image}, {"status", c.status}});
    }
    return containers;
}

json images(const UninstallerViewModel& controller) {
    json images = json::array();
    for (const auto& i : controller.dockerImages()) {
        images.push_back({{"imageID", i.imageID},
                          {"tags", i.tags},
                          {"sizeBytes", dockerSizeBytes(i.size).value_or(0)},
                          {"usage", rawValue(i.usage)}});
    }
    return images;
}

json imageWarning(const UninstallerViewModel& controller) {
    const auto& warning = controller.dockerImageWarning();
    return warning ? json(*warning) : json(nullptr);
}

// Paths are bytes and JSON is UTF-8: a byte that is not UTF-8 is written as U+FFFD.
std::string dumped(const json& value) { return value.dump(2, ' ', false, json::error_handler_t::replace); }

}  // namespace

std::string inventoryJson(const UninstallerViewModel& controller) {
    json out = document();
    out["applications"] = applications(controller, false);
    out["models"] = models(controller);
    out["docker"] = docker(controller);
    out["containers"] = containers(controller);
    out["images"] = images(controller);
    out["imageWarning"] = imageWarning(controller);
    return dumped(out);
}

std::string inventoryListJson(const UninstallerViewModel& controller, InventoryList list) {
    json out = document();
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
    return dumped(out);
}

}  // namespace tarnwick
