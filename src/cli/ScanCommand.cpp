#include "cli/ScanCommand.h"

#include <ostream>

#include "controller/UninstallerViewModel.h"

namespace tarnwick {

void printInventory(const UninstallerViewModel& controller, std::ostream& out) {
    out << "\nApplications:\n";
    bool any = false;
    for (const auto& app : controller.apps()) {
        if (!app.isDetected) continue;
        out << "  " << app.displayName << " - " << statusText(app) << "\n";
        any = true;
    }
    if (!any) out << "  (none detected)\n";

    out << "\nLocal models:\n";
    for (const auto& model : controller.localModels()) {
        out << "  " << model.name << " [" << model.source << "] " << model.sizeFormatted() << "\n";
    }
    if (controller.localModels().empty()) out << "  (none found)\n";

    out << "\nDocker: " << controller.dockerStatusMessage() << "\n";
    if (controller.dockerDaemonRunning()) {
        out << "Containers:\n";
        for (const auto& container : controller.containers()) {
            out << "  " << container.name << " (" << container.id.substr(0, 12) << ") " << container.image << " - "
                << container.status << "\n";
        }
        if (controller.containers().empty()) out << "  (none)\n";
        out << "Images:\n";
        for (const auto& image : controller.dockerImages()) {
            out << "  " << image.displayName() << " (" << image.shortID() << ") " << image.size << " - "
                << rawValue(image.usage) << "\n";
        }
        if (controller.dockerImages().empty()) out << "  (none)\n";
        if (const auto& warning = controller.dockerImageWarning()) out << "Warning: " << *warning << "\n";
    }
}

}  // namespace tarnwick
