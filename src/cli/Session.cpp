#include "cli/Session.h"

#include <iostream>

namespace tarnwick {

Session::Session(std::ostream& console, bool statusLine) : console_(console), statusLine_(statusLine) {
    UninstallerViewModel::Configuration configuration;
    configuration.autoScan = false;
    controller_ = UninstallerViewModel::create(queue_, std::move(configuration));
    controller_->addObserver([this](Published which) {
        if (which == Published::logs) {
            clearStatus();
            const auto& lines = controller_->logs();
            for (; printed_ < lines.size(); ++printed_) console_ << lines[printed_] << std::endl;
        } else if (which == Published::operationDescription && statusLine_) {
            const auto& description = controller_->operationDescription();
            clearStatus();
            if (!description.empty()) {
                std::cerr << "\u2026 " << description << std::flush;
                statusShown_ = true;
            }
        }
    });
}

void Session::clearStatus() {
    if (!statusShown_) return;
    std::cerr << "\r\033[K" << std::flush;
    statusShown_ = false;
}

void Session::scan() {
    controller_->scanSystem();
    waitUntilIdle();
}

void Session::waitUntilIdle() {
    queue_->runUntil([this] { return !controller_->isBusy(); });
    queue_->drainPending();
    clearStatus();
}

}  // namespace tarnwick
