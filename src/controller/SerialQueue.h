#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace tarnwick {

/// One worker thread running work items first in first out.
class SerialQueue {
public:
    explicit SerialQueue(std::string label);
    /// Drops items not yet started. Joins the worker, or lets it finish on its own when the
    /// queue is destroyed from one of its own items.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void async(std::function<void()> item);
    [[nodiscard]] const std::string& label() const { return label_; }

private:
    struct State;
    std::string label_;
    std::shared_ptr<State> state_;
    std::thread worker_;
};

}  // namespace tarnwick
