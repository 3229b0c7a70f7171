#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tarnwick {

/// Takes SIGINT and SIGTERM off every thread and hands them to one watcher thread, and ignores
/// SIGPIPE so that a closed output is a failed write, not the end of a deletion. Call once, before
/// any other thread starts (threads inherit the blocked signals; children get them back). A signal
/// that was ignored at start stays ignored.
///
/// Outside an `InterruptibleOperation` a signal ends the process at once, by that signal.
/// When the watcher thread cannot start, the signals are given back and the answer says why.
[[nodiscard]] std::optional<std::string> installInterruptHandling();

/// While it lives, the first SIGINT or SIGTERM calls `requestCancel` (on the watcher thread: it
/// must only hand the request to the main loop) instead of ending the process; a second one ends
/// the process at once.
class InterruptibleOperation {
public:
    explicit InterruptibleOperation(std::function<void()> requestCancel);
    ~InterruptibleOperation();
    InterruptibleOperation(const InterruptibleOperation&) = delete;
    InterruptibleOperation& operator=(const InterruptibleOperation&) = delete;

    /// The signal that asked to cancel, 0 if none did.
    [[nodiscard]] int signal() const;
};

/// The exit status of a command that ended because of `signal`: 128 + its number.
[[nodiscard]] constexpr int interruptedExitStatus(int signal) { return 128 + signal; }

}  // namespace tarnwick
