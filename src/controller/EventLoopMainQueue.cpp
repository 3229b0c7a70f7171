#include "controller/EventLoopMainQueue.h"

namespace tarnwick {

void EventLoopMainQueue::post(std::function<void()> block) {
    {
        std::lock_guard guard(mutex_);
        blocks_.push_back(std::move(block));
    }
    arrived_.notify_all();
}

bool EventLoopMainQueue::runOne(bool wait) {
    std::function<void()> block;
    {
        std::unique_lock lock(mutex_);
        if (wait) arrived_.wait(lock, [this] { return !blocks_.empty(); });
        if (blocks_.empty()) return false;
        block = std::move(blocks_.front());
        blocks_.pop_front();
    }
    block();
    return true;
}

size_t EventLoopMainQueue::drainPending() {
    size_t count = 0;
    while (runOne(false)) ++count;
    return count;
}

void EventLoopMainQueue::runUntil(const std::function<bool()>& done) {
    while (!done()) runOne(true);
}

}  // namespace tarnwick
