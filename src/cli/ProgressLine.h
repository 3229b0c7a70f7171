#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tarnwick {

/// The live line of a scan that runs long: "Scanning HuggingFace: 12,345 entries, 4.5 GB counted".
[[nodiscard]] std::string scanProgressText(std::uint64_t entries, std::int64_t bytes,
                                           const std::string& stage);

/// Calls `tick` every `interval` once `delay` has passed, on a thread of its own, until destroyed
/// (which waits for a tick that runs). For a progress line that only work past a second shows.
class Ticker {
public:
    Ticker(std::chrono::milliseconds delay, std::chrono::milliseconds interval, std::function<void()> tick);
    ~Ticker();
    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace tarnwick
