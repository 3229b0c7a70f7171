// Moves a model folder holding a 20 GB sparse weights file and a few small files to the Trash:
// with the engine in trash mode (Shield off, then on), with `gio trash` and with `mv` into a
// folder of the same filesystem, on fresh copies, and prints the median times and the ratios.
// Then a tree of 100,000 files in 1,000 folders: the engine's moves (Shield off, Shield on) beside
// `trash-put` and beside the Shield-on deletion's plan of the same tree. Every trash is inside a
// scratch home made under the folder given (default /tmp); nothing else is touched.
//   bench_trash_move_vs_gio [DIR] [ROUNDS]
//   bench_trash_move_vs_gio DIR 1 make|off|on|plan   one step alone on DIR/wide-tree, its home DIR:
//   make the tree, or move it (Shield off, on), or plan it (for strace -c -f to count its calls)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "deletion/InodeLedger.h"
#include "deletion/SafeDeletionEngine.h"
#include "platform/UniqueFd.h"
#include "platform/UserLocations.h"
#include "trash/TrashJournal.h"
#include "trash/TrashSession.h"

namespace {

using Clock = std::chrono::steady_clock;
using tarnwick::UniqueFd;

constexpr off_t kWeightsBytes = off_t{20} << 30;

void makeModel(const std::string& folder) {
    mkdir(folder.c_str(), 0755);
    UniqueFd weights(open((folder + "/model.safetensors").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    if (!weights.valid() || ftruncate(weights.get(), kWeightsBytes) != 0) std::abort();
    for (const char* name : {"config.json", "tokenizer.json", "README.md"}) {
        UniqueFd small(open((folder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        if (!small.valid() || write(small.get(), "{}", 2) != 2) std::abort();
    }
}

template <typename Move>
double timed(const std::string& folder, Move move) {
    makeModel(folder);
    auto start = Clock::now();
    bool moved = move();
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!moved || access(folder.c_str(), F_OK) == 0) {
        std::fprintf(stderr, "%s: not moved\n", folder.c_str());
        std::exit(1);
    }
    return seconds;
}

// 1,000 folders of 100 empty files.
void makeWideTree(const std::string& root) {
    mkdir(root.c_str(), 0755);
    UniqueFd top(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (int d = 0; d < 1000; ++d) {
        std::string folder = "folder-" + std::to_string(d);
        mkdirat(top.get(), folder.c_str(), 0755);
        UniqueFd dir(openat(top.get(), folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        for (int f = 0; f < 100; ++f) {
            std::string file = "file-" + std::to_string(f) + ".bin";
            UniqueFd fd(openat(dir.get(), file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
            if (!fd.valid()) std::abort();
        }
    }
}

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

// The median of `rounds` timings of `once`.
template <typename Once>
double median(int rounds, Once once) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) times.push_back(once());
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    std::string base = argc > 1 ? argv[1] : "/tmp";
    int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::string only = argc > 3 ? argv[3] : "";
    char pattern[] = "/tarnwick-bench-trash-XXXXXX";
    std::string scratch = base + pattern;
    if (!only.empty()) {
        scratch = base;
    } else if (mkdtemp(scratch.data()) == nullptr) {
        return 1;
    }
    auto locations = tarnwick::UserLocations::fromEnvironment({}, scratch);
    auto journal = tarnwick::TrashJournal::forUser(locations);
    std::string model = scratch + "/llama-70b";
    std::string tree = scratch + "/wide-tree";

    auto moveToTrash = [&](const std::string& target, bool shield) {
        auto session = std::make_shared<tarnwick::TrashSession>(locations, journal, "bench");
        auto report = tarnwick::SafeDeletionEngine().movingToTrash(session).deleteItem(target, shield);
        return report.failures.empty();
    };
    auto planShieldOn = [&] {
        tarnwick::InodeLedger ledger;
        return tarnwick::SafeDeletionEngine().planItem(tree, true, {}, false, ledger).report.failures.empty();
    };
    if (only == "make") {
        makeWideTree(tree);
        return 0;
    }
    if (!only.empty()) return (only == "plan" ? planShieldOn() : moveToTrash(tree, only == "on")) ? 0 : 1;

    auto engine = [&](bool shield) { return timed(model, [&] { return moveToTrash(model, shield); }); };
    double shieldOff = median(rounds, [&] { return engine(false); });
    double shieldOn = median(rounds, [&] { return engine(true); });
    // gio looks for the home trash through HOME and XDG_DATA_HOME: both point into the scratch home.
    std::string environment = "env HOME='" + scratch + "' XDG_DATA_HOME='" + locations.dataHome + "' ";
    double gio = -1;
    if (run("command -v gio > /dev/null")) {
        gio = median(rounds, [&] {
            return timed(model, [&] { return run(environment + "gio trash '" + model + "'"); });
        });
    }
    std::string aside = scratch + "/aside";
    mkdir(aside.c_str(), 0755);
    int moves = 0;
    double mv = median(rounds, [&] {
        std::string destination = aside + "/moved-" + std::to_string(moves++);
        return timed(model, [&] { return run("mv '" + model + "' '" + destination + "'"); });
    });

    std::printf("20 GB sparse model folder to the Trash (median of %d runs each):\n", rounds);
    std::printf("  tarnwick, Shield off   %8.4f s\n", shieldOff);
    std::printf("  tarnwick, Shield on    %8.4f s\n", shieldOn);
    if (gio >= 0)
        std::printf("  gio trash              %8.4f s   ratio gio/tarnwick %.2f\n", gio, gio / shieldOff);
    std::printf("  mv (same filesystem)   %8.4f s   ratio mv/tarnwick %.2f\n", mv, mv / shieldOff);

    auto wide = [&](auto move) {
        makeWideTree(tree);
        sync();
        auto start = Clock::now();
        bool moved = move();
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!moved || access(tree.c_str(), F_OK) == 0) {
            std::fprintf(stderr, "%s: not moved\n", tree.c_str());
            std::exit(1);
        }
        return seconds;
    };
    double treeOff = median(rounds, [&] { return wide([&] { return moveToTrash(tree, false); }); });
    double treeOn = median(rounds, [&] { return wide([&] { return moveToTrash(tree, true); }); });
    makeWideTree(tree);
    double plan = median(rounds, [&] {
        auto start = Clock::now();
        if (!planShieldOn()) std::exit(1);
        return std::chrono::duration<double>(Clock::now() - start).count();
    });
    run("rm -rf '" + tree + "'");
    std::printf("100,000 files in 1,000 folders (median of %d runs each):\n", rounds);
    if (run("command -v trash-put > /dev/null")) {
        double trashPut = median(
            rounds, [&] { return wide([&] { return run(environment + "trash-put '" + tree + "'"); }); });
        std::printf("  trash-put              %8.4f s\n", trashPut);
        std::printf("  tarnwick, Shield off   %8.4f s   ratio to trash-put %.2f\n", treeOff,
                    treeOff / trashPut);
    } else {
        std::printf("  tarnwick, Shield off   %8.4f s   (no trash-put here)\n", treeOff);
    }
    std::printf("  Shield-on plan         %8.4f s\n", plan);
    std::printf("  tarnwick, Shield on    %8.4f s   ratio to the plan %.2f\n", treeOn, treeOn / plan);
    run("rm -rf '" + scratch + "'");
    return 0;
}
