#pragma once

#include <functional>

namespace tarnwick {

/// The queue of the thread that owns published state. `post` may be called from any thread;
/// blocks run later, one at a time, first in first out, never inside the call that posted them.
class MainQueue {
public:
    virtual ~MainQueue() = default;
    virtual void post(std::function<void()> block) = 0;
};

}  // namespace tarnwick
