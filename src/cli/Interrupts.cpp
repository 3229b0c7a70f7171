#include "cli/Interrupts.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <mutex>
#include <system_error>
#include <thread>

#include "platform/SystemError.h"

namespace tarnwick {

namespace {

struct InterruptState {
    std::mutex mutex;
    sigset_t watched;
    bool operationRunning = false;
    int signal = 0;
    std::function<void()> requestCancel;
};

// Never destroyed: the watcher thread may still look at it while the process exits.
InterruptState& state() {
    static auto* shared = new InterruptState;
    return *shared;
}

[[noreturn]] void endBy(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    _exit(interruptedExitStatus(signal));
}

void watch() {
    auto& shared = state();
    while (true) {
        int signal = 0;
        if (sigwait(&shared.watched, &signal) != 0) continue;
        std::lock_guard guard(shared.mutex);
        if (!shared.operationRunning || shared.signal != 0) endBy(signal);
        shared.signal = signal;
        // Under the lock, so the operation cannot end (and its loop go away) meanwhile.
        shared.requestCancel();
    }
}

}  // namespace

std::optional<std::string> installInterruptHandling() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);

    auto& shared = state();
    sigemptyset(&shared.watched);
    bool any = false;
    for (int signal : {SIGINT, SIGTERM}) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
            sigaddset(&shared.watched, signal);
            any = true;
        }
    }
    if (!any) return std::nullopt;
    pthread_sigmask(SIG_BLOCK, &shared.watched, nullptr);
    try {
        std::thread(watch).detach();
    } catch (const std::system_error& error) {
        pthread_sigmask(SIG_UNBLOCK, &shared.watched, nullptr);
        return threadStartFailure(error);
    }
    return std::nullopt;
}

InterruptibleOperation::InterruptibleOperation(std::function<void()> requestCancel) {
    auto& shared = state();
    std::lock_guard guard(shared.mutex);
    shared.operationRunning = true;
    shared.signal = 0;
    shared.requestCancel = std::move(requestCancel);
}

InterruptibleOperation::~InterruptibleOperation() {
    auto& shared = state();
    std::lock_guard guard(shared.mutex);
    shared.operationRunning = false;
    shared.requestCancel = nullptr;
}

int InterruptibleOperation::signal() const {
    auto& shared = state();
    std::lock_guard guard(shared.mutex);
    return shared.signal;
}

}  // namespace tarnwick
