// Times the command runner on /bin/true beside a plain posix_spawn + waitpid loop, in one run.
// The runner waits a fixed 0.05 s after every child; what it adds beyond that is its own cost.
// Also times how long a child flooding standard output takes to reach the output limit and be stopped.
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "process/ShellCommandRunner.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double plainSpawnSeconds(int runs) {
    char program[] = "/bin/true";
    char* argv[] = {program, nullptr};
    auto start = Clock::now();
    for (int i = 0; i < runs; ++i) {
        pid_t pid;
        if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) std::abort();
        int status;
        while (waitpid(pid, &status, 0) < 0) {
        }
    }
    return std::chrono::duration<double>(Clock::now() - start).count() / runs;
}

// What the fixed pause costs as the platform delivers it: a 50 ms ppoll/poll with nothing to watch.
double pauseSeconds(int runs) {
    auto start = Clock::now();
    for (int i = 0; i < runs; ++i) {
#ifdef __linux__
        timespec wait{0, 50'000'000};
        ppoll(nullptr, 0, &wait, nullptr);
#else
        poll(nullptr, 0, 50);
#endif
    }
    return std::chrono::duration<double>(Clock::now() - start).count() / runs;
}

double runnerSeconds(int runs) {
    tarnwick::ShellCommandRunner runner;
    auto start = Clock::now();
    for (int i = 0; i < runs; ++i) {
        if (!runner.run("/bin/true", {}).succeeded()) std::abort();
    }
    return std::chrono::duration<double>(Clock::now() - start).count() / runs;
}

// One run of `cat /dev/zero`: read up to the limit, then the child's group stopped.
double floodSeconds() {
    tarnwick::ShellCommandRunner runner;
    auto start = Clock::now();
    auto result = runner.run("/bin/cat", {"/dev/zero"}, 60);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (result.succeeded() || result.timedOut) std::abort();
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 200;
    double plain = plainSpawnSeconds(runs);
    double pause = pauseSeconds(runs);
    double runner = runnerSeconds(runs);
    double overhead = runner - pause - plain;
    double flood = floodSeconds();
    std::printf("runs: %d\n", runs);
    std::printf("posix_spawn + waitpid:   %8.3f ms per run\n", plain * 1e3);
    std::printf("a bare 50 ms pause:      %8.3f ms\n", pause * 1e3);
    std::printf("ShellCommandRunner:      %8.3f ms per run (includes the fixed 50 ms pause)\n", runner * 1e3);
    std::printf("runner cost beyond the pause and the spawn: %.3f ms per run\n", overhead * 1e3);
    size_t limitMiB = tarnwick::ShellCommandRunner::kDefaultOutputLimit >> 20;
    std::printf("cat /dev/zero stopped at the %zu MiB output limit: %.3f ms, 200 ms of them fixed pauses\n",
                limitMiB, flood * 1e3);
    return 0;
}
