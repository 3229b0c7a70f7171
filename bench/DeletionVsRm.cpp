// Removes the same 100,000-file tree with the engine (Safety Shield off), the engine (Shield on,
// nothing to keep) and `rm -rf`, several rounds each on fresh copies, and prints the ratios. Then
// the engine (Shield on) and `rm -rf` each remove a chain of 30,000 folders, one file in each, in a
// child process of their own; it prints the time and the child's peak memory. Then the same for a
// chain of 20,000 folders with a credential at the bottom, which the Shield keeps (so every folder
// stays and each level's file is reported), several rounds in turn. Last, one folder of 100,000
// files removed by the engine (Shield off) and by `rm -rf`, each in a child: wall and CPU time.
// Then wide trees of 100,000 files: 100, 1,000 and 10,000 subfolders of one folder, removed by the
// engine (Shield off) and by `rm -rf`, beyond the number of folders the removal holds open at once.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

// Nested folders "d", a file "f" in each (30,000 levels: 60 KB of path at the bottom), and the file
// `bottom` in the deepest one when given.
void makeDeepChain(const std::string& root, int levels, const char* bottom = nullptr) {
    mkdir(root.c_str(), 0755);
    UniqueFd current(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (int level = 0; level < levels; ++level) {
        if (mkdirat(current.get(), "d", 0755) != 0) std::abort();
        UniqueFd next(openat(current.get(), "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        UniqueFd file(openat(next.get(), "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        if (!next.valid() || !file.valid()) std::abort();
        current = std::move(next);
    }
    if (bottom != nullptr &&
        !UniqueFd(openat(current.get(), bottom, O_WRONLY | O_CREAT | O_CLOEXEC, 0600)).valid())
        std::abort();
}

// One folder holding `files` empty files.
void makeFlatFolder(const std::string& root, int files) {
    mkdir(root.c_str(), 0755);
    UniqueFd dir(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (int f = 0; f < files; ++f) {
        std::string file = "file-" + std::to_string(f) + ".bin";
        UniqueFd fd(openat(dir.get(), file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        if (!fd.valid()) std::abort();
    }
}

// `folders` subfolders of `root`, `files` empty files in each.
void makeWideTree(const std::string& root, int folders, int files) {
    mkdir(root.c_str(), 0755);
    UniqueFd top(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (int d = 0; d < folders; ++d) {
        std::string folder = "folder-" + std::to_string(d);
        mkdirat(top.get(), folder.c_str(), 0755);
        UniqueFd dir(openat(top.get(), folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        for (int f = 0; f < files; ++f) {
            std::string file = "file-" + std::to_string(f) + ".bin";
            UniqueFd fd(openat(dir.get(), file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
            if (!fd.valid()) std::abort();
        }
    }
}

struct ChildRun {
    double seconds;
    long peakKiB;
    double cpuSeconds;
};

// Runs `work` in a child process; its time and peak resident memory.
template <typename Work>
ChildRun inChild(Work work) {
    auto start = Clock::now();
    pid_t child = fork();
    if (child < 0) std::abort();
    if (child == 0) _exit(work() ? 0 : 1);
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "child removal failed\n");
        std::exit(1);
    }
    auto cpu = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return {std::chrono::duration<double>(Clock::now() - start).count(), usage.ru_maxrss,
            cpu(usage.ru_utime) + cpu(usage.ru_stime)};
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

    // The deep chain first, while this process is small: each child starts from its memory.
    constexpr int kLevels = 30000;
    std::string deep = base + "/tarnwick-bench-deep";
    makeDeepChain(deep, kLevels);
    sync();
    ChildRun engineRun =
        inChild([&] { return engine.deleteItem(deep, true).succeeded() && access(deep.c_str(), F_OK) != 0; });
    makeDeepChain(deep, kLevels);
    sync();
    ChildRun rmRun = inChild([&] {
        execlp("rm", "rm", "-rf", deep.c_str(), static_cast<char*>(nullptr));
        return false;
    });
    std::printf("%d levels deep, one file in each:\n", kLevels);
    std::printf("rm -rf:             %.3f s, peak memory %ld KiB\n", rmRun.seconds, rmRun.peakKiB);
    std::printf("engine, Shield on:  %.3f s, peak memory %ld KiB\n", engineRun.seconds, engineRun.peakKiB);

    // The Shield keeps the key at the bottom, so the chain stays and each level's file is listed.
    constexpr int kKeptLevels = 20000;
    std::string kept = base + "/tarnwick-bench-kept";
    double keptEngine = 0, keptRm = 0;
    long keptEnginePeak = 0, keptRmPeak = 0;
    for (int round = 0; round < rounds; ++round) {
        makeDeepChain(kept, kKeptLevels, "id_rsa");
        sync();
        ChildRun shielded = inChild([&] {
            auto report = engine.deleteItem(kept, true);
            return report.succeeded() && report.removed.size() == kKeptLevels && report.preserved.size() == 1;
        });
        // What the Shield kept goes too, so `rm -rf` starts from the same chain.
        if (std::system(("rm -rf '" + kept + "'").c_str()) != 0) std::abort();
        makeDeepChain(kept, kKeptLevels, "id_rsa");
        sync();
        ChildRun plain = inChild([&] {
            execlp("rm", "rm", "-rf", kept.c_str(), static_cast<char*>(nullptr));
            return false;
        });
        keptEngine += shielded.seconds;
        keptRm += plain.seconds;
        keptEnginePeak = std::max(keptEnginePeak, shielded.peakKiB);
        keptRmPeak = std::max(keptRmPeak, plain.peakKiB);
    }
    std::printf("%d levels deep, one file in each, a kept key at the bottom, %d rounds:\n", kKeptLevels,
                rounds);
    std::printf("rm -rf:             %.3f s per round, peak memory %ld KiB\n", keptRm / rounds, keptRmPeak);
    std::printf("engine, Shield on:  %.3f s per round, peak memory %ld KiB; time ratio to rm -rf %.2f\n",
                keptEngine / rounds, keptEnginePeak, keptEngine / keptRm);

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

    std::string flat = base + "/tarnwick-bench-flat";
    double rmWall = 0, rmCpu = 0, offWall = 0, offCpu = 0;
    for (int round = 0; round < rounds; ++round) {
        makeFlatFolder(flat, 100000);
        sync();
        ChildRun rmFlat = inChild([&] {
            execlp("rm", "rm", "-rf", flat.c_str(), static_cast<char*>(nullptr));
            return false;
        });
        makeFlatFolder(flat, 100000);
        sync();
        ChildRun offFlat = inChild(
            [&] { return engine.deleteItem(flat, false).succeeded() && access(flat.c_str(), F_OK) != 0; });
        rmWall += rmFlat.seconds;
        rmCpu += rmFlat.cpuSeconds;
        offWall += offFlat.seconds;
        offCpu += offFlat.cpuSeconds;
    }
    std::printf("one folder of 100,000 files, per round:\n");
    std::printf("rm -rf:             %.3f s, CPU %.3f s\n", rmWall / rounds, rmCpu / rounds);
    std::printf("engine, Shield off: %.3f s, CPU %.3f s; ratio to rm -rf: wall %.2f, CPU %.2f\n",
                offWall / rounds, offCpu / rounds, offWall / rmWall, offCpu / rmCpu);

    std::string wide = base + "/tarnwick-bench-wide";
    std::printf("wide trees of 100,000 files, per round:\n");
    for (int folders : {100, 1000, 10000}) {
        double rmWide = 0, offWide = 0;
        for (int round = 0; round < rounds; ++round) {
            makeWideTree(wide, folders, 100000 / folders);
            sync();
            rmWide += inChild([&] {
                          execlp("rm", "rm", "-rf", wide.c_str(), static_cast<char*>(nullptr));
                          return false;
                      }).seconds;
            makeWideTree(wide, folders, 100000 / folders);
            sync();
            offWide +=
                inChild([&] {
                    return engine.deleteItem(wide, false).succeeded() && access(wide.c_str(), F_OK) != 0;
                }).seconds;
        }
        std::printf("%6d folders of %6d files: rm -rf %.3f s, engine, Shield off %.3f s, ratio %.2f\n",
                    folders, 100000 / folders, rmWide / rounds, offWide / rounds, offWide / rmWide);
    }

    return 0;
}
