// Removes the same 100,000-file tree with the engine (Safety Shield off), the engine (Shield on,
// nothing to keep) and `rm -rf`, several rounds each on fresh copies, and prints the ratios.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "deletion/SafeDeletionEngine.h"
#include "platform/CoreCount.h"
#include "platform/UniqueFd.h"

namespace {

using Clock = std::chrono::steady_clock;
using tarnwick::UniqueFd;

// 100 folders of 1,000 files, 10 of them split into 10 subfolders of 100: 100,000 files in all.
void makeTree(const std::string& root) {
    mkdir(root.c_str(), 0755);
    UniqueFd top(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (int d = 0; d < 100; ++d) {
        std::string folder = "folder-" + std::to_string(d);
        mkdirat(top.get(), folder.c_str(), 0755);
        UniqueFd dir(openat(top.get(), folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        for (int f = 0; f < 1000; ++f) {
            int parent = dir.get();
            UniqueFd sub;
            if (d % 10 == 0) {
                std::string name = "sub-" + std::to_string(f / 100);
                mkdirat(dir.get(), name.c_str(), 0755);
                sub.reset(openat(dir.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
                parent = sub.get();
            }
            std::string file = "file-" + std::to_string(f) + ".bin";
            UniqueFd fd(openat(parent, file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
            if (!fd.valid()) std::abort();
        }
    }
}

template <typename Remove>
double timed(const std::string& root, Remove remove) {
    makeTree(root);
    sync();
    auto start = Clock::now();
    remove();
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (access(root.c_str(), F_OK) == 0) {
        std::fprintf(stderr, "tree still present after removal\n");
        std::exit(1);
    }
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    std::string base = argc > 1 ? argv[1] : "/tmp";
    int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    std::string root = base + "/tarnwick-bench-tree";
    tarnwick::SafeDeletionEngine engine;
    std::string command = "rm -rf '" + root + "'";

    double rm = 0, off = 0, on = 0;
    for (int round = 0; round < rounds; ++round) {
        rm += timed(root, [&] {
            if (std::system(command.c_str()) != 0) std::abort();
        });
        off += timed(root, [&] { (void)engine.deleteItem(root, false); });
        on += timed(root, [&] { (void)engine.deleteItem(root, true); });
    }
    std::printf("cores: %u, rounds: %d, 100,000 files\n", tarnwick::usableCoreCount(), rounds);
    std::printf("rm -rf:            %.3f s per round\n", rm / rounds);
    std::printf("engine, Shield off: %.3f s per round, ratio to rm -rf %.2f\n", off / rounds, off / rm);
    std::printf("engine, Shield on:  %.3f s per round, ratio to rm -rf %.2f\n", on / rounds, on / rm);
    return 0;
}
