#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/AppInfo.h"
#include "docker/DockerRecords.h"
#include "models/LocalModel.h"
#include "models/ReclaimFinding.h"

namespace tarnwick {

class UninstallerViewModel;

enum class RowKind { app, model, dataset, image, container };

/// "app", "model", "dataset", "image" or "container": the word `--filter kind=` takes.
[[nodiscard]] const char* rowKindName(RowKind kind);

/// One item of the inventory as the reports, the filters and `-q` see it.
struct InventoryRow {
    RowKind kind = RowKind::app;
    /// What the item's uninstall or delete command takes: the catalogue name, the model's name
    /// (its path when another model has that name), the container's name, the image's first tag
    /// or short ID.
    std::string name;
    /// None when unknown.
    std::optional<int64_t> sizeBytes;
    /// A model that shares blobs: the bytes only it uses.
    std::optional<int64_t> ownSizeBytes;
    /// Seconds since the epoch; for images and containers, when Docker made them.
    std::optional<int64_t> lastUsed;
    std::optional<ModelStoreKind> store;
    /// An application of which only data was found.
    bool dataRemains = false;
    /// What a report's status column shows: "Installed", "in use", a container's status.
    std::string state;
    /// A model's path, an image's short ID, a container's image.
    std::string location;
    /// Whether the summary counts it as reclaimable: an unused image, an application's left data.
    bool reclaimable = false;

    bool operator==(const InventoryRow&) const = default;
};

/// What a report is made from: the published inventory, by value.
struct InventoryInput {
    std::vector<AppInfo> apps;
    std::vector<LocalModel> models;
    std::vector<DockerContainer> containers;
    std::vector<DockerImage> images;
    ReclaimReport reclaimable;
    bool dockerRunning = false;
    std::string dockerStatus;
    std::optional<std::string> dockerWarning;
};

[[nodiscard]] InventoryInput inventoryInput(const UninstallerViewModel& controller);

/// The rows of each kind; `allApps` keeps the catalogue entries that were not found.
[[nodiscard]] std::vector<InventoryRow> applicationRows(const std::vector<AppInfo>& apps, bool allApps);
[[nodiscard]] std::vector<InventoryRow> modelRows(const std::vector<LocalModel>& models);
[[nodiscard]] std::vector<InventoryRow> imageRows(const std::vector<DockerImage>& images);
[[nodiscard]] std::vector<InventoryRow> containerRows(const std::vector<DockerContainer>& containers);

}  // namespace tarnwick
