// Moves N small folders to the Trash with the engine in trash mode (one operation, one journal
// record) and deletes the same N folders with the engine, for N = 250, 500, 1,000, 2,000, and with
// trash-put (Debian's trash-cli) where installed; prints the times and the trash/deletion ratio,
// which stays flat when the cost is linear in entries. Everything is inside a scratch home made
// under the folder given (default /tmp).
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "deletion/SafeDeletionEngine.h"
#include "platform/UserLocations.h"
#include "trash/TrashJournal.h"
#include "trash/TrashSession.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> makeEntries(const std::string& folder, int count) {
    mkdir(folder.c_str(), 0755);
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        std::string path = folder + "/entry-" + std::to_string(i);
        mkdir(path.c_str(), 0755);
        std::FILE* file = std::fopen((path + "/data").c_str(), "w");
        if (file == nullptr) std::abort();
        std::fputs("data", file);
        std::fclose(file);
        paths.push_back(path);
    }
    return paths;
}

template <typename Work>
double seconds(Work work) {
    auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    std::string base = argc > 1 ? argv[1] : "/tmp";
    std::string scratch = base + "/tarnwick-bench-entries-XXXXXX";
    if (mkdtemp(scratch.data()) == nullptr) return 1;
    auto locations = tarnwick::UserLocations::fromEnvironment({}, scratch);
    auto journal = tarnwick::TrashJournal::forUser(locations);
    bool trashCli = access("/usr/bin/trash-put", X_OK) == 0;
    std::printf("%8s %12s %12s %12s %8s\n", "entries", "delete s", "trash s", "trash-put s", "ratio");
    for (int count : {250, 500, 1000, 2000}) {
        std::string tree = scratch + "/tree-" + std::to_string(count);
        auto deleted = makeEntries(tree + "-delete", count);
        double deletion = seconds([&] {
            tarnwick::SafeDeletionEngine engine;
            for (const auto& path : deleted) (void)engine.deleteItem(path, false);
        });
        auto trashed = makeEntries(tree + "-trash", count);
        double trash = seconds([&] {
            auto session = std::make_shared<tarnwick::TrashSession>(locations, journal, "bench");
            auto engine = tarnwick::SafeDeletionEngine().movingToTrash(session);
            for (const auto& path : trashed) (void)engine.deleteItem(path, false);
            (void)session->finish();
        });
        double put = 0;
        if (trashCli) {
            (void)makeEntries(tree + "-put", count);
            std::string command = "cd '" + tree + "-put' && HOME='" + scratch + "' XDG_DATA_HOME='" +
                                  locations.dataHome + "' trash-put entry-* >/dev/null 2>&1";
            put = seconds([&] { (void)std::system(command.c_str()); });
        }
        std::printf("%8d %12.3f %12.3f %12.3f %8.2f\n", count, deletion, trash, put, trash / deletion);
    }
    std::printf("scratch: %s (remove it when done)\n", scratch.c_str());
    return 0;
}
