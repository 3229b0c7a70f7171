#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "controller/MainQueue.h"

namespace tarnwick {

/// A main queue run by hand from the owning thread: the command line's loop, and the tests'.
class EventLoopMainQueue : public MainQueue {
public:
    void post(std::function<void()> block) override;

    /// Runs blocks until the queue is empty, those posted meanwhile included. Returns how many ran.
    size_t drainPending();

    /// Runs blocks as they arrive, waiting for more, until `done()` holds after a block.
    void runUntil(const std::function<bool()>& done);

private:
    bool runOne(bool wait);

    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::function<void()>> blocks_;
};

}  // namespace tarnwick
