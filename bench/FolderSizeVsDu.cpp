// Builds a synthetic HuggingFace cache of 300,000+ entries (blobs, snapshots of links, refs) and
// times getFolderSize over it, and the scan's sizing of its 30 repositories at once, beside `du -sb`
// and `gdu --non-interactive`, warm cache, in one run;
// then the same beside `du -sb` over a chain of 8,000 nested folders, far deeper than PATH_MAX.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "SyntheticHub.h"
#include "models/ModelDiscovery.h"
#include "platform/CoreCount.h"
#include "platform/FolderSize.h"
#include "platform/UniqueFd.h"
#include "platform/WorkPool.h"

namespace {

using Clock = std::chrono::steady_clock;
using tarnwick::UniqueFd;

// 30 models as the hub writes them; each: blobs/ with 5,000 files (a third weights named by their
// SHA-256), snapshots/<rev>/ with 5,000 links under real-looking names, refs/main.
void makeCache(const std::string& root) {
    mkdir(root.c_str(), 0755);
    bench::makeHub(root, {30, 1667, 3333, false});
}

// A chain of `depth` folders "d" with a file at the bottom, built through descriptors.
void makeChain(const std::string& root, int depth) {
    mkdir(root.c_str(), 0755);
    UniqueFd current(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (int i = 0; i < depth; ++i) current = bench::makeFolder(current.get(), "d");
    UniqueFd leaf(openat(current.get(), "leaf", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    if (ftruncate(leaf.get(), 12345) != 0) std::abort();
}

template <typename Work>
double best(Work work, int rounds) {
    double fastest = 1e9;
    for (int i = 0; i < rounds; ++i) {
        auto start = Clock::now();
        work();
        fastest = std::min(fastest, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return fastest;
}

}  // namespace

int main(int argc, char** argv) {
    std::string root = std::string(argc > 1 ? argv[1] : "/tmp") + "/tarnwick-bench-hub-layout";
    int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    if (access(root.c_str(), F_OK) != 0) makeCache(root);
    std::string du = "du -sb '" + root + "' > /dev/null";
    std::string gdu = "gdu --non-interactive --no-progress '" + root + "' > /dev/null 2>&1";
    bool haveGdu = std::system("command -v gdu > /dev/null") == 0;

    int64_t total = 0;
    best([&] { total = tarnwick::getFolderSize(root); }, 1);  // warm the cache
    double sequential = best([&] { total = tarnwick::getFolderSizeSequentially(root); }, rounds);
    double pooled = best([&] { total = tarnwick::getFolderSize(root); }, rounds);
    // As the scan sizes the hub: every repository a task of one group from the start.
    std::vector<tarnwick::LocalModel> models;
    for (int m = 0; m < 30; ++m) {
        models.push_back({"org/model" + std::to_string(m), tarnwick::kHuggingFaceSource, 0,
                          root + "/models--org--model" + std::to_string(m), false});
    }
    double asScanned = best(
        [&] {
            tarnwick::WorkGroup group;
            tarnwick::ModelDiscovery::sizeFolderModels(models, group);
            group.wait();
        },
        rounds);
    double duTime = best([&] { (void)std::system(du.c_str()); }, rounds);
    double gduTime = haveGdu ? best([&] { (void)std::system(gdu.c_str()); }, rounds) : 0;

    std::printf("cores: %u, tree: %s (300,000+ entries), total %lld bytes, best of %d\n",
                tarnwick::usableCoreCount(), root.c_str(), static_cast<long long>(total), rounds);
    std::printf("du -sb:                  %.3f s\n", duTime);
    std::printf("getFolderSize, 1 thread: %.3f s, ratio to du -sb %.2f\n", sequential, sequential / duTime);
    if (haveGdu) {
        std::printf("gdu --non-interactive:   %.3f s\n", gduTime);
        std::printf("getFolderSize, pool:     %.3f s, ratio to gdu %.2f\n", pooled, pooled / gduTime);
        std::printf("as the scan sizes it:    %.3f s, ratio to gdu %.2f (30 repositories at once)\n",
                    asScanned, asScanned / gduTime);
    } else {
        std::printf("getFolderSize, pool:     %.3f s (gdu not installed)\n", pooled);
        std::printf("as the scan sizes it:    %.3f s (30 repositories at once)\n", asScanned);
    }

    constexpr int kDepth = 8000;
    std::string chain = std::string(argc > 1 ? argv[1] : "/tmp") + "/tarnwick-bench-chain";
    if (access(chain.c_str(), F_OK) != 0) makeChain(chain, kDepth);
    std::string duChain = "du -sb '" + chain + "' > /dev/null";
    best([&] { total = tarnwick::getFolderSize(chain); }, 1);
    double chainSequential = best([&] { total = tarnwick::getFolderSizeSequentially(chain); }, rounds);
    double chainPooled = best([&] { total = tarnwick::getFolderSize(chain); }, rounds);
    double chainDu = best([&] { (void)std::system(duChain.c_str()); }, rounds);
    std::printf("\ntree: %s (%d nested folders), total %lld bytes, best of %d\n", chain.c_str(), kDepth,
                static_cast<long long>(total), rounds);
    std::printf("du -sb:                  %.3f s\n", chainDu);
    std::printf("getFolderSize, 1 thread: %.3f s, ratio to du -sb %.2f\n", chainSequential,
                chainSequential / chainDu);
    std::printf("getFolderSize, pool:     %.3f s, ratio to du -sb %.2f\n", chainPooled,
                chainPooled / chainDu);
    return 0;
}
