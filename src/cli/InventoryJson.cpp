#include "cli/InventoryJson.h"

#include <nlohmann/json.hpp>

#include "controller/UninstallerViewModel.h"

namespace tarnwick {

std::string inventoryJson(const UninstallerViewModel& controller) {
    nlohmann::json document;
    nlohmann::json apps = nlohmann::json::array();
    for (const auto& app : controller.apps()) {
        apps.push_back({{"name", app.name},
                        {"displayName", app.displayName},
                        {"category", rawValue(app.category)},
                        {"status", statusText(app)},
                        {"paths", app.existingPaths}});
    }
    document["applications"] = apps;
    nlohmann::json models = nlohmann::json::array();
    for (const auto& model : controller.localModels()) {
        models.push_back(
            {{"name", model.name}, {"source", model.source}, {"sizeBytes", model.sizeBytes}, {"path", model.path}});
    }
    document["models"] = models;
    document["docker"] = {{"installed", controller.isDockerInstalled()},
                          {"daemonRunning", controller.dockerDaemonRunning()},
                          {"statusMessage", controller.dockerStatusMessage()}};
    nlohmann::json containers = nlohmann::json::array();
    for (const auto& c : controller.containers()) {
        containers.push_back({{"id", c.id}, {"name", c.name}, {"image", c.image}, {"status", c.status}});
    }
    document["containers"] = containers;
    nlohmann::json images = nlohmann::json::array();
    for (const auto& i : controller.dockerImages()) {
        images.push_back({{"imageID", i.imageID}, {"tags", i.tags}, {"size", i.size}, {"usage", rawValue(i.usage)}});
    }
    document["images"] = images;
    document["imageWarning"] = controller.dockerImageWarning() ? nlohmann::json(*controller.dockerImageWarning())
                                                               : nlohmann::json(nullptr);
    // Paths are bytes and JSON is UTF-8: a byte that is not UTF-8 is written as U+FFFD.
    return document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace tarnwick
