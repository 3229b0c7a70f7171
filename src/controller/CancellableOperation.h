#pragma once

#include <mutex>

namespace tarnwick {

/// The cancellation token of one operation, shared between the main thread and the worker.
class CancellableOperation {
public:
    [[nodiscard]] bool isCancelled() const {
        std::lock_guard guard(lock_);
        return cancelled_;
    }
    void cancel() {
        std::lock_guard guard(lock_);
        cancelled_ = true;
    }

private:
    mutable std::mutex lock_;
    bool cancelled_ = false;
};

}  // namespace tarnwick
