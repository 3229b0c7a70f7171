// What looking into small files costs the Safety Shield, on two trees: the 300,000-entry synthetic
// HuggingFace cache (150,000 small files without an extension, every one looked into, and 150,000
// links) and an npm-like tree of 150,000 small files (code, maps, typings, package.json). Each is
// planned with the Shield on by a matcher that looks at names and content and by one that looks at
// names only, warm cache, best of a few rounds; then each removes fresh copies. Prints the times and
// the ratios.
//   bench_credential_content_cost [BASE [ROUNDS]]   everything is built below BASE
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "SyntheticHub.h"
#include "deletion/InodeLedger.h"
#include "deletion/SafeDeletionEngine.h"

namespace {

using Clock = std::chrono::steady_clock;

void makeHub(const std::string& root) {
    mkdir(root.c_str(), 0755);
    bench::makeHub(root, bench::HubLayout{.repositories = 30, .weights = 1667, .others = 3333});
    sync();
}

// 300 packages of 500 files of 300 bytes: lib/*.js, *.js.map, *.d.ts and a package.json each.
void makeNpmTree(const std::string& root) {
    mkdir(root.c_str(), 0755);
    tarnwick::UniqueFd top(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const std::string text(300, 'x');
    const char* kinds[] = {".js", ".js.map", ".d.ts", ".cjs"};
    for (int p = 0; p < 300; ++p) {
        auto package = bench::makeFolder(top.get(), "package-" + std::to_string(p));
        auto lib = bench::makeFolder(package.get(), "lib");
        for (int f = 0; f < 500; ++f) {
            bool manifest = f == 0;
            int folder = manifest ? package.get() : lib.get();
            std::string name = manifest ? "package.json" : "file" + std::to_string(f) + kinds[f % 4];
            tarnwick::UniqueFd fd(openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
            if (!fd.valid() || write(fd.get(), text.data(), text.size()) != ssize_t(text.size()))
                std::abort();
        }
    }
    sync();
}

template <typename Work>
double seconds(Work work) {
    auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Tree {
    const char* title;
    std::string root;
    void (*make)(const std::string&);
    std::uint64_t entries;
};

void compare(const Tree& tree, int rounds) {
    tarnwick::SafeDeletionEngine looking;
    tarnwick::SafeDeletionEngine namesOnly{tarnwick::CredentialMatcher(tarnwick::CredentialLook::namesOnly)};
    auto plan = [&](const tarnwick::SafeDeletionEngine& engine) {
        tarnwick::InodeLedger ledger;
        auto planned = engine.planItem(tree.root, true, {}, false, ledger);
        if (!planned.report.failures.empty() || planned.report.removedItemCount < tree.entries) std::abort();
    };

    if (access(tree.root.c_str(), F_OK) != 0) tree.make(tree.root);
    plan(looking);  // warm the cache
    double planLooking = 1e9, planNames = 1e9;
    for (int round = 0; round < rounds; ++round) {
        planNames = std::min(planNames, seconds([&] { plan(namesOnly); }));
        planLooking = std::min(planLooking, seconds([&] { plan(looking); }));
    }
    std::printf("%s, Shield on, best of %d\n", tree.title, rounds);
    std::printf("plan, names only:           %.3f s\n", planNames);
    std::printf("plan, names and content:    %.3f s, ratio %.2f\n", planLooking, planLooking / planNames);

    double runLooking = 0, runNames = 0;
    int runs = std::max(1, rounds / 2);
    for (int round = 0; round < runs; ++round) {
        for (auto* engine : {&namesOnly, &looking}) {
            if (access(tree.root.c_str(), F_OK) != 0) tree.make(tree.root);
            double took = seconds([&] {
                if (!engine->deleteItem(tree.root, true).succeeded()) std::abort();
            });
            (engine == &looking ? runLooking : runNames) += took;
            if (access(tree.root.c_str(), F_OK) == 0) std::abort();
        }
    }
    std::printf("removal, names only:        %.3f s per round (%d rounds, fresh copies)\n", runNames / runs,
                runs);
    std::printf("removal, names and content: %.3f s per round, ratio %.2f\n\n", runLooking / runs,
                runLooking / runNames);
}

}  // namespace

int main(int argc, char** argv) {
    std::string base = argc > 1 ? argv[1] : "/tmp";
    int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    compare({"300,000-entry HuggingFace cache (150,000 files of at most 28 KiB, 150,000 links)",
             base + "/tarnwick-bench-content-hub", makeHub, 300000},
            rounds);
    compare({"npm-like tree (150,000 files of 300 bytes in 300 packages)",
             base + "/tarnwick-bench-content-npm", makeNpmTree, 150000},
            rounds);
    return 0;
}
