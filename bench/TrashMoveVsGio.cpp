// Moves a model folder holding a 20 GB sparse weights file and a few small files to the Trash:
// with the engine in trash mode (Shield off, then on), with `gio trash` and with `mv` into a
// folder of the same filesystem, on fresh copies, and prints the median times and the ratios. Every
// trash is inside a scratch home made under the folder given (default /tmp); nothing else is touched.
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
    char pattern[] = "/tarnwick-bench-trash-XXXXXX";
    std::string scratch = base + pattern;
    if (mkdtemp(scratch.data()) == nullptr) return 1;
    auto locations = tarnwick::UserLocations::fromEnvironment({}, scratch);
    auto journal = tarnwick::TrashJournal::forUser(locations);
    std::string model = scratch + "/llama-70b";

    auto engine = [&](bool shield) {
        return timed(model, [&] {
            auto session = std::make_shared<tarnwick::TrashSession>(locations, journal, "bench");
            auto report = tarnwick::SafeDeletionEngine().movingToTrash(session).deleteItem(model, shield);
            return report.failures.empty();
        });
    };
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
    run("rm -rf '" + scratch + "'");
    return 0;
}
