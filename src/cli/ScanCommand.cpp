#include "cli/ScanCommand.h"

#include <ostream>

#include "controller/UninstallerViewModel.h"
#include "platform/DisplayText.h"

namespace tarnwick {

void printInventory(const UninstallerViewModel& controller, std::ostream& out) {
    // Every name comes from the disk or from Docker: shown escaped, never sent to the terminal raw.
    auto shown = [](const std::string& text) { return displayEscaped(text); };
    out << "\nApplications:\n";
    bool any = false;
    for (const auto& app : controller.apps()) {
        if (!app.isDetected) continue;
        out << "  " << shown(app.displayName) << " - " << statusText(app) << "\n";
        any = true;
    }
    if (!any) out << "  (none detected)\n";

    out << "\nLocal models:\n";
    for (const auto& model : controller.localModels()) {
        out << "  " << shown(model.name) << " [" << shown(model.source) << "] " << model.sizeFormatted() << "\n";
    }
    if (controller.localModels().empty()) out << "  (none found)\n";

    out << "\nDocker: " << shown(controller.dockerStatusMessage()) << "\n";
    if (controller.dockerDaemonRunning()) {
        out << "Containers:\n";
        for (const auto& container : controller.containers()) {
            out << "  " << shown(container.name) << " (" << shown(container.id.substr(0, 12)) << ") "
                << shown(container.image) << " - " << shown(container.status) << "\n";
        }
        if (controller.containers().empty()) out << "  (none)\n";
        out << "Images:\n";
        for (const auto& image : controller.dockerImages()) {
            out << "  " << shown(image.displayName()) << " (" << shown(image.shortID()) << ") " << shown(image.size)
                << " - " << rawValue(image.usage) << "\n";
        }
        if (controller.dockerImages().empty()) out << "  (none)\n";
        if (const auto& warning = controller.dockerImageWarning()) out << "Warning: " << shown(*warning) << "\n";
    }
    out.flush();
}

}  // namespace tarnwick
