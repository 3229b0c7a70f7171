#pragma once

#include <string>

#include "cli/JsonDocument.h"

namespace tarnwick {

class UninstallerViewModel;

/// The published inventory as one JSON document (the layout is documented in the README).
[[nodiscard]] std::string inventoryJson(const UninstallerViewModel& controller);

/// One list of the inventory as a document of its own: "applications" (every catalogue entry, or
/// only the detected ones), "models", or "containers" and "images" beside the Docker status.
enum class InventoryList { applications, detectedApplications, models, containers, images };
[[nodiscard]] std::string inventoryListJson(const UninstallerViewModel& controller, InventoryList list);

}  // namespace tarnwick
