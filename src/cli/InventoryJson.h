#pragma once

#include <string>

namespace tarnwick {

class UninstallerViewModel;

/// The published inventory as one JSON document (the layout is documented in the README).
[[nodiscard]] std::string inventoryJson(const UninstallerViewModel& controller);

}  // namespace tarnwick
