#include "cli/Session.h"

#include <atomic>
#include <iostream>

#include "cli/ProgressLine.h"
#include "controller/QuotedValues.h"
#include "controller/ScanProgress.h"
#include "platform/DisplayText.h"
#include "platform/MainBundle.h"
#include "process/ShellCommandRunner.h"

namespace tarnwick {

Session::Session(bool consoleLines, bool statusLine, bool hashWeights, bool writesCaches)
    : consoleLines_(consoleLines), statusLine_(consoleLines && statusLine) {
    UninstallerViewModel::Configuration configuration;
    auto runner = std::make_shared<ShellCommandRunner>();
    configuration.commandRunner = runner;
    configuration.catalogue = ApplicationCatalogue::forThisMachine(runner);
    configuration.autoScan = false;
    configuration.hashLMStudioWeights = hashWeights;
    configuration.saveGgufDigests = writesCaches;
    // Named here so that the command knows which bundle a self-uninstall acts on.
    configuration.bundleLocation = mainBundlePath;
    // The command prints what was removed before it ends; the loop stops on the request.
    configuration.exitProcess = [this](int status) { endRequested_ = status; };
    controller_ = UninstallerViewModel::create(queue_, std::move(configuration));
    controller_->addObserver([this](Published which) {
        if (which == Published::logs) {
            if (!consoleLines_) return;
            clearStatus();
            const auto& lines = controller_->logs();
            auto quoted = quotedValues();
            for (; printed_ < lines.size(); ++printed_) {
                std::cerr << displayEscapedLines(lines[printed_], quoted) << std::endl;
            }
        } else if (which == Published::operationDescription && statusLine_) {
            const auto& description = controller_->operationDescription();
            clearStatus();
            if (!description.empty()) {
                std::cerr << "\u2026 " << displayEscaped(description) << std::flush;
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
    if (!statusLine_) {
        waitUntilIdle();
        return;
    }
    // Past a second, the live line says how far the scan is; drawn on this loop, as console lines are.
    auto drawn = std::make_shared<std::atomic<bool>>(true);
    {
        Ticker ticker(std::chrono::seconds(1), std::chrono::milliseconds(250), [this, drawn] {
            queue_->post([this, drawn] {
                if (!*drawn || !controller_->isBusy()) return;
                const ScanProgress& progress = scanProgress();
                clearStatus();
                std::cerr << "\u2026 "
                          << scanProgressText(progress.entries, progress.bytes, progress.stage.load())
                          << std::flush;
                statusShown_ = true;
            });
        });
        queue_->runUntil([this] { return !controller_->isBusy() || endRequested_; });
    }
    *drawn = false;
    waitUntilIdle();
}

PendingConfirmation Session::plan(PendingConfirmation action) {
    std::optional<PendingConfirmation> planned;
    controller_->planConfirmation(std::move(action),
                                  [&planned](PendingConfirmation ready) { planned = std::move(ready); });
    queue_->runUntil([&planned] { return planned.has_value(); });
    queue_->drainPending();
    return std::move(*planned);
}

void Session::waitUntilIdle() {
    queue_->runUntil([this] { return !controller_->isBusy() || endRequested_; });
    queue_->drainPending();
    clearStatus();
}

void Session::requestCancel() {
    queue_->post([weak = std::weak_ptr<UninstallerViewModel>(controller_)] {
        if (auto controller = weak.lock()) controller->cancelOperation();
    });
}

void Session::quote(const std::vector<std::string>& values) {
    quoted_.insert(quoted_.end(), values.begin(), values.end());
}

std::vector<std::string> Session::quotedValues() const {
    auto values = tarnwick::quotedValues(*controller_);
    values.insert(values.end(), quoted_.begin(), quoted_.end());
    return values;
}

}  // namespace tarnwick
