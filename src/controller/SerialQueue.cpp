#include "controller/SerialQueue.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace tarnwick {

struct SerialQueue::State {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> items;
    bool stopping = false;
};

SerialQueue::SerialQueue() : state_(std::make_shared<State>()) {
    // The thread owns a reference to the state, so it may outlive the queue object.
    worker_ = std::thread([state = state_] {
        while (true) {
            std::function<void()> item;
            {
                std::unique_lock lock(state->mutex);
                state->changed.wait(lock, [&] { return state->stopping || !state->items.empty(); });
                if (state->stopping) return;
                item = std::move(state->items.front());
                state->items.pop_front();
            }
            item();
        }
    });
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard guard(state_->mutex);
        state_->stopping = true;
        state_->items.clear();
    }
    state_->changed.notify_all();
    if (worker_.get_id() == std::this_thread::get_id()) {
        worker_.detach();
    } else {
        worker_.join();
    }
}

void SerialQueue::async(std::function<void()> item) {
    {
        std::lock_guard guard(state_->mutex);
        state_->items.push_back(std::move(item));
    }
    state_->changed.notify_all();
}

}  // namespace tarnwick
