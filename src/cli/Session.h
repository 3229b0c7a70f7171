#pragma once

#include <iosfwd>
#include <memory>

#include "controller/EventLoopMainQueue.h"
#include "controller/UninstallerViewModel.h"

namespace tarnwick {

/// One command-line run: the controller with every default, its main queue run on this thread,
/// console lines printed as they are appended and, on a terminal, the running operation's
/// description kept on a live status line.
class Session {
public:
    Session(std::ostream& console, bool statusLine);

    [[nodiscard]] UninstallerViewModel& controller() { return *controller_; }
    /// Scans and waits for the scan to end.
    void scan();
    /// Runs the main queue until the running operation has ended and its lines are printed.
    void waitUntilIdle();

private:
    void clearStatus();

    std::shared_ptr<EventLoopMainQueue> queue_ = std::make_shared<EventLoopMainQueue>();
    std::shared_ptr<UninstallerViewModel> controller_;
    std::ostream& console_;
    bool statusLine_;
    bool statusShown_ = false;
    size_t printed_ = 0;
};

}  // namespace tarnwick
