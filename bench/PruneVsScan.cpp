// Planning a prune (`tarnwick prune … --dry-run --json`: the scan, the policy, each chosen model's
// use looked at, the plan) beside the scan alone (`tarnwick scan --json`) on the 300,000-entry
// synthetic hub home (30 repositories, see SyntheticHub.h), warm cache, best of a few rounds; prints
// each time and the ratio. The home's files are dated 200 days back (the last use the policy goes
// by), and every third repository's weights read yesterday, so an age policy of a year takes none
// (the last uses read, nothing planned), one of 180 days twenty repositories and a budget of half
// the home the oldest half (each looked at for use, then planned).
//   bench_prune_vs_scan [BASE [ROUNDS]]   the home is built once under BASE/tarnwick-bench-prune
// Every home and system root lies below BASE; nothing else is written.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "SyntheticHub.h"

namespace {

using Clock = std::chrono::steady_clock;

// Wall time of one run of `arguments` with HOME set, its output thrown away; negative on failure.
double once(const std::vector<std::string>& arguments, const std::string& home) {
    std::fflush(stdout);
    auto start = Clock::now();
    pid_t child = fork();
    if (child < 0) std::abort();
    if (child == 0) {
        setenv("HOME", home.c_str(), 1);
        if (std::freopen("/dev/null", "w", stdout) == nullptr ||
            std::freopen("/dev/null", "w", stderr) == nullptr)
            _exit(126);
        std::vector<char*> argv;
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) std::abort();
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

double best(const std::vector<std::string>& arguments, const std::string& home, int rounds) {
    (void)once(arguments, home);  // warms the cache
    double fastest = 1e9;
    for (int i = 0; i < rounds; ++i) {
        double t = once(arguments, home);
        if (t < 0) return t;
        fastest = std::min(fastest, t);
    }
    return fastest;
}

void run(const std::string& command) {
    if (std::system(command.c_str()) != 0) std::abort();
}

}  // namespace

int main(int argc, char** argv) {
    std::string base = std::string(argc > 1 ? argv[1] : "/tmp") + "/tarnwick-bench-prune";
    int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    std::string home = base + "/home", root = base + "/system-root", hub = home + "/.cache/huggingface/hub";
    if (access(hub.c_str(), F_OK) != 0) {
        run("mkdir -p '" + hub + "' '" + root + "'");
        bench::makeHub(hub, {30, 1667, 3333, false});
        run("find '" + home + "' -exec touch -h -d '200 days ago' {} +");
        run("cd '" + hub +
            "' && ls | awk 'NR % 3 == 0' | while read r; do touch -a -d yesterday \"$r\"/blobs/*; done");
    }
    const std::string cli = TARNWICK_CLI_PATH;
    double scan = best({cli, "scan", "--json", "--root", root}, home, rounds);
    std::printf("scan --json: %.3f s\n", scan);
    const std::vector<std::pair<const char*, std::vector<std::string>>> prunes = {
        // Nothing old enough: every last use read and the policy applied, nothing to plan.
        {"prune --unused-for 1y --dry-run --json", {"--unused-for", "1y"}},
        {"prune --unused-for 180d --dry-run --json", {"--unused-for", "180d"}},
        {"prune --keep-under <half> --dry-run --json", {"--keep-under", "0"}},
    };
    // Half of what the hub holds, as the plan of a budget of nothing counts it.
    std::string half;
    {
        std::string measure = "HOME='" + home + "' " + cli +
                              " prune --keep-under 1000TB --dry-run --json -q --root '" + root +
                              "' | sed -n 's/^  \"heldBytes\": \\([0-9]*\\),/\\1/p'";
        FILE* pipe = popen(measure.c_str(), "r");
        char text[64] = {};
        if (pipe == nullptr || std::fgets(text, sizeof text, pipe) == nullptr) return 1;
        pclose(pipe);
        half = std::to_string(std::atoll(text) / 2);
    }
    for (auto [label, policy] : prunes) {
        if (policy[0] == "--keep-under") policy[1] = half;
        std::vector<std::string> arguments{cli, "prune"};
        arguments.insert(arguments.end(), policy.begin(), policy.end());
        arguments.insert(arguments.end(), {"--dry-run", "--json", "--root", root});
        double prune = best(arguments, home, rounds);
        std::printf("%-44s %.3f s: ratio to the scan %.2f\n", label, prune, prune / scan);
    }
    return 0;
}
