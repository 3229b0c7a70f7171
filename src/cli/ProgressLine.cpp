#include "cli/ProgressLine.h"

#include "platform/ByteCount.h"

namespace tarnwick {

namespace {

std::string grouped(std::uint64_t count) {
    std::string digits = std::to_string(count), text;
    for (size_t at = 0; at < digits.size(); ++at) {
        if (at > 0 && (digits.size() - at) % 3 == 0) text += ',';
        text += digits[at];
    }
    return text;
}

}  // namespace

std::string scanProgressText(std::uint64_t entries, std::int64_t bytes, const std::string& stage) {
    return "Scanning" + (stage.empty() ? std::string() : " " + stage) + ": " + grouped(entries) +
           (entries == 1 ? " entry, " : " entries, ") + formatByteCount(bytes) + " counted";
}

Ticker::Ticker(std::chrono::milliseconds delay, std::chrono::milliseconds interval,
               std::function<void()> tick)
    : thread_([this, delay, interval, tick = std::move(tick)] {
          std::unique_lock lock(mutex_);
          if (stop_.wait_for(lock, delay, [this] { return stopping_; })) return;
          do {
              tick();
          } while (!stop_.wait_for(lock, interval, [this] { return stopping_; }));
      }) {}

Ticker::~Ticker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stop_.notify_all();
    thread_.join();
}

}  // namespace tarnwick
