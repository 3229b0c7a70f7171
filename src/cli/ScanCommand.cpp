#include "cli/ScanCommand.h"

#include <ostream>

#include "controller/EventLoopMainQueue.h"
#include "controller/UninstallerViewModel.h"

namespace tarnwick {

namespace {

std::string statusText(const AppInfo& app) {
    if (!app.isDetected) return "Not found";
    return app.hasResidualData ? "Data remains" : "Installed";
}

}  // namespace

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

int runScanCommand(std::ostream& out, std::ostream& console) {
    auto mainQueue = std::make_shared<EventLoopMainQueue>();
    UninstallerViewModel::Configuration configuration;
    configuration.autoScan = false;
    auto controller = UninstallerViewModel::create(mainQueue, std::move(configuration));

    size_t printed = 0;
    bool scanEnded = false;
    controller->addObserver([&](Published which) {
        if (which == Published::logs) {
            const auto& lines = controller->logs();
            for (; printed < lines.size(); ++printed) console << lines[printed] << std::endl;
        } else if (which == Published::isBusy && !controller->isBusy()) {
            scanEnded = true;
        }
    });
    controller->scanSystem();
    // The closing line is posted by the step that ends the scan, so drain once more after it.
    mainQueue->runUntil([&] { return scanEnded; });
    mainQueue->drainPending();
    printInventory(*controller, out);
    return 0;
}

}  // namespace tarnwick
