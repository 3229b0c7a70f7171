#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controller/EventLoopMainQueue.h"
#include "controller/UninstallerViewModel.h"

namespace tarnwick {

/// One command-line run: the controller with every default, its main queue run on this thread,
/// console lines printed on standard error as they are appended (names in them escaped for the
/// terminal) and, where `statusLine` allows, the running operation's description kept on a live
/// status line there.
class Session {
public:
    /// `consoleLines` false prints neither the lines nor the status line (--quiet).
    /// `hashWeights` lets the scans hash LM Studio's GGUF files for the duplicate search.
    /// `writesCaches` off (a dry run): the scans keep no digest they work out.
    Session(bool consoleLines, bool statusLine, bool hashWeights = false, bool writesCaches = true);
    // The controller's observer holds this object's address.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    [[nodiscard]] UninstallerViewModel& controller() { return *controller_; }
    /// Scans and waits for the scan to end.
    void scan();
    /// Plans `action` and waits for its plan.
    [[nodiscard]] PendingConfirmation plan(PendingConfirmation action);
    /// Runs the main queue until the running operation has ended (or asked the process to end)
    /// and its lines are printed.
    void waitUntilIdle();
    /// Asks the running operation to cancel. Any thread: the request runs on this session's loop.
    void requestCancel();
    /// Values that console lines may quote besides those on show, such as the command's target.
    void quote(const std::vector<std::string>& values);
    /// Every value with a line feed that a console line or a result may quote.
    [[nodiscard]] std::vector<std::string> quotedValues() const;
    /// The status the controller asked the process to end with (a successful self-uninstall).
    [[nodiscard]] std::optional<int> endRequested() const { return endRequested_; }

private:
    void clearStatus();

    std::shared_ptr<EventLoopMainQueue> queue_ = std::make_shared<EventLoopMainQueue>();
    std::shared_ptr<UninstallerViewModel> controller_;
    bool consoleLines_;
    bool statusLine_;
    bool statusShown_ = false;
    size_t printed_ = 0;
    std::vector<std::string> quoted_;
    std::optional<int> endRequested_;
};

}  // namespace tarnwick
