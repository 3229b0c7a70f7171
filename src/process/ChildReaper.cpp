#include "process/ChildReaper.h"

#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

namespace tarnwick {

namespace {

/// Children whose reaping found no thread. Never destroyed, so a run on a worker thread during
/// exit finds it intact.
struct WaitingChildren {
    std::mutex lock;
    std::vector<pid_t> pids;
};

WaitingChildren& waiting() {
    static auto* children = new WaitingChildren;
    return *children;
}

/// True once the child is reaped here or is no child of ours any more.
bool reapIfEnded(pid_t pid) {
    int status = 0;
    pid_t answer;
    do {
        answer = waitpid(pid, &status, WNOHANG);
    } while (answer < 0 && errno == EINTR);
    return answer == pid || (answer < 0 && errno == ECHILD);
}

}  // namespace

void startDetachedThread(std::function<void()> work) { std::thread(std::move(work)).detach(); }

std::optional<int> waitForChild(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return std::nullopt;
    }
    return status;
}

void reapInBackground(pid_t pid, const DetachedThreadStarter& start) noexcept {
    try {
        start([pid] { (void)waitForChild(pid); });
        return;
    } catch (...) {
        // Typically EAGAIN: the process is out of threads. Fall through to reaping without one.
    }
    if (reapIfEnded(pid)) return;
    try {
        auto& children = waiting();
        std::lock_guard guard(children.lock);
        children.pids.push_back(pid);
    } catch (...) {
        // Out of memory as well: the child stays a zombie until this process ends.
    }
}

size_t reapWaitingChildren() noexcept {
    auto& children = waiting();
    std::lock_guard guard(children.lock);
    auto& pids = children.pids;
    pids.erase(std::remove_if(pids.begin(), pids.end(), reapIfEnded), pids.end());
    return pids.size();
}

}  // namespace tarnwick
