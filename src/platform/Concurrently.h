#pragma once

#include <functional>
#include <system_error>
#include <thread>

namespace tarnwick {

/// Runs `work` on a thread of its own from construction until `wait` (or destruction); on the
/// calling thread, at once, when no thread can be started. `work` must not throw.
class Concurrently {
public:
    explicit Concurrently(std::function<void()> work) {
        try {
            thread_ = std::thread(work);  // a copy: `work` stays whole if no thread can start
        } catch (const std::system_error&) {
            work();
        }
    }
    ~Concurrently() { wait(); }
    Concurrently(const Concurrently&) = delete;
    Concurrently& operator=(const Concurrently&) = delete;

    void wait() {
        if (thread_.joinable()) thread_.join();
    }

private:
    std::thread thread_;
};

}  // namespace tarnwick
