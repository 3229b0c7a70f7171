// Times the look for a file some process holds open (every process's descriptors through /proc)
// beside fuser(1), which does the same job, on one temporary file this process holds, in one run.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/OpenFileHolders.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double heldOpenSeconds(const tarnwick::OpenFileQuestion& file, int runs) {
    auto start = Clock::now();
    for (int i = 0; i < runs; ++i) {
        if (tarnwick::filesHeldOpen({file}).files.front() != tarnwick::HeldOpen::yes) std::abort();
    }
    return std::chrono::duration<double>(Clock::now() - start).count() / runs;
}

double fuserSeconds(const std::string& path, int runs) {
    char program[] = "/usr/bin/fuser";
    char silent[] = "-s";
    std::string target = path;
    char* argv[] = {program, silent, target.data(), nullptr};
    posix_spawn_file_actions_t quiet;  // its complaints about processes it cannot look at
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    auto start = Clock::now();
    for (int i = 0; i < runs; ++i) {
        pid_t pid;
        if (posix_spawn(&pid, program, &quiet, nullptr, argv, environ) != 0) std::abort();
        int status;
        while (waitpid(pid, &status, 0) < 0) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();  // 0: some process has it
    }
    posix_spawn_file_actions_destroy(&quiet);
    return std::chrono::duration<double>(Clock::now() - start).count() / runs;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 50;
    char path[] = "/tmp/tarnwick-held-XXXXXX";
    int fd = mkstemp(path);
    tarnwick::OpenFileQuestion file{path, {}};
    if (fd < 0 || fstat(fd, &file.info) != 0) return 1;
    double ours = heldOpenSeconds(file, runs);
    double fuser = fuserSeconds(path, runs);
    close(fd);
    unlink(path);
    std::printf("runs: %d\n", runs);
    std::printf("filesHeldOpen: %8.3f ms per look\n", ours * 1e3);
    std::printf("fuser -s:      %8.3f ms per look\n", fuser * 1e3);
    std::printf("ratio (ours / fuser): %.2f\n", ours / fuser);
    return 0;
}
