/*
 * Takes a copy of the controller's published state and flattens each kind of record into the
 * common InventoryRow, so that reports, filters and name lists need not know the separate record
 * types. inventoryInput makes the copy, and one builder per kind then maps its list in the order
 * given. Only applicationRows can drop records; sorting and filtering are left to later steps.
 * Unknown figures stay unset instead of becoming 0, which lets the reports tell the two apart.
 */
#include "cli/InventoryRows.h"

#include <algorithm>

#include "cli/RecordTimes.h"
#include "controller/UninstallerViewModel.h"
#include "docker/DockerSizeText.h"

namespace tarnwick {

// The switch has no default, so compilers that check enum switches can warn when a new kind lacks
// a word.
const char* rowKindName(RowKind kind) {
    switch (kind) {
        case RowKind::app: return "app";
        case RowKind::model: return "model";
        case RowKind::dataset: return "dataset";
        case RowKind::image: return "image";
        case RowKind::container: return "container";
    }
    return "";
}

InventoryInput inventoryInput(const UninstallerViewModel& controller) {
    InventoryInput input;
    input.apps = controller.apps();
    input.models = controller.localModels();
    input.reclaimable = controller.reclaimable();
    input.dockerRunning = controller.dockerDaemonRunning();
    input.dockerStatus = controller.dockerStatusMessage();
    input.dockerWarning = controller.dockerImageWarning();
    // The Docker lists stay empty unless the daemon runs, while the status and warning above are
    // copied either way for the report to show.
    if (input.dockerRunning) {
        input.containers = controller.containers();
        input.images = controller.dockerImages();
    }
    return input;
}

std::vector<InventoryRow> applicationRows(const std::vector<AppInfo>& apps, bool allApps) {
    std::vector<InventoryRow> rows;
    for (const auto& app : apps) {
        if (!allApps && !app.isDetected) continue;
        InventoryRow row;
        row.kind = RowKind::app;
        row.name = app.name;
        // A catalogue entry that was not found gets no size, even if its record holds one.
        row.sizeBytes = app.isDetected ? app.sizeBytes : std::nullopt;
        row.lastUsed = app.lastUsed;
        row.dataRemains = app.hasResidualData;
        row.state = statusText(app);
        row.reclaimable = app.hasResidualData;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<InventoryRow> modelRows(const std::vector<LocalModel>& models) {
    std::vector<InventoryRow> rows;
    for (const auto& model : models) {
        InventoryRow row;
        row.kind = model.source == kHuggingFaceDatasetSource ? RowKind::dataset : RowKind::model;
        // The count includes the model itself, hence the comparison with 1. Every model of a
        // repeated name is then named by its path, not just the later ones, so none is left
        // ambiguous.
        bool shared = std::count_if(models.begin(), models.end(),
                                    [&](const LocalModel& other) { return other.name == model.name; }) > 1;
        row.name = shared ? model.path : model.name;
        // A size of 0 is treated as not known, so it shows as "unknown" and not as an empty model.
        if (model.sizeBytes > 0) row.sizeBytes = model.sizeBytes;
        row.ownSizeBytes = model.ownSizeBytes;
        row.lastUsed = modelLastUsed(model);
        row.store = model.store();
        row.state = model.source;
        row.location = model.path;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<InventoryRow> imageRows(const std::vector<DockerImage>& images) {
    std::vector<InventoryRow> rows;
    for (const auto& image : images) {
        InventoryRow row;
        row.kind = RowKind::image;
        row.name = image.tags.empty() ? image.shortID() : image.tags.front();
        // The exact byte count is preferred; the size text is parsed only when there is none.
        row.sizeBytes = image.sizeBytes ? image.sizeBytes : dockerSizeBytes(image.size);
        row.lastUsed = imageCreated(image);
        row.state = image.usage == DockerImageUsage::inUse    ? "in use"
                    : image.usage == DockerImageUsage::unused ? "unused"
                                                              : "unknown";
        row.location = image.shortID();
        // An image whose usage is unknown is not counted as reclaimable; it must be known to be
        // unused.
        row.reclaimable = image.usage == DockerImageUsage::unused;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<InventoryRow> containerRows(const std::vector<DockerContainer>& containers) {
    std::vector<InventoryRow> rows;
    for (const auto& container : containers) {
        InventoryRow row;
        row.kind = RowKind::container;
        row.name = container.name;
        row.sizeBytes = container.sizeBytes;
        row.lastUsed = containerCreated(container);
        row.state = container.status;
        row.location = container.image;
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace tarnwick
