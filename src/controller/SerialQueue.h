#pragma once

#include <functional>
#include <memory>
#include <thread>

namespace tarnwick {

/// One worker thread running work items first in first out.
class SerialQueue {
public:
    SerialQueue();
    /// Drops items not yet started. Joins the worker, or lets it finish on its own when the
    /// queue is destroyed from one of its own items.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void async(std::function<void()> item);

private:
    struct State;
    std::shared_ptr<State> state_;
    std::thread worker_;
};

}  // namespace tarnwick
