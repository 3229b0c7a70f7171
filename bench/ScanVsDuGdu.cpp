// The whole `tarnwick scan --json` of synthetic homes (hub caches laid out as the hub writes them,
// see SyntheticHub.h) beside `du -sb` and `gdu` on the same home, warm cache, best of a few rounds,
// on every usable core and pinned to cores 0 and 1; prints each time, the ratios and each one's
// peak memory, and beside the pinned runs the floor that listing and one status read per entry
// (timed here in a tight loop on one core; a link read costs about the same) set on two cores.
// The scan runs under an address-space limit, so that a scan gone wrong stops there rather than
// taking the machine down. Then a scan of an empty home whose only Docker client (the
// machine's, when it has one) has no engine, beside the Docker commands it runs.
//   bench_scan_vs_du_gdu [BASE [ROUNDS [LIMIT_MIB [HOME]]]]   the homes are built once under
//   BASE/tarnwick-bench-scan-hub; the scan's limit is LIMIT_MIB (4096 unless given); HOME, a
//   number from 0, measures that home alone. The default report is timed beside --json.
// Every home and system root lies below BASE; nothing else is written.
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "SyntheticHub.h"
#include "platform/CoreCount.h"
#include "platform/FolderWalk.h"
#include "process/ShellCommandRunner.h"

namespace {

using Clock = std::chrono::steady_clock;

// A hub cache under HOME/.cache/huggingface/hub (see bench::makeHub).
void makeHome(const std::string& home, const bench::HubLayout& layout) {
    std::string hub = home + "/.cache/huggingface/hub";
    std::string command = "mkdir -p '" + hub + "'";
    if (std::system(command.c_str()) != 0) std::abort();
    bench::makeHub(hub, layout);
}

struct Home {
    const char* name;
    bench::HubLayout layout;
};

// One command to time, with what it adds to the inherited environment.
struct Run {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;  // NAME=value
    bool pinned = false;
    /// An address-space limit for the child, in MiB; 0 for none.
    long limitMiB = 0;
};

struct Timing {
    double seconds = 1e9;
    /// User and system time of the child.
    double cpuSeconds = 0;
    long peakKiB = 0;
    bool ran = false;
};

// The program timed: TARNWICK_BENCH_CLI when set (an earlier build kept aside), else this build's.
std::string cliPath() {
    const char* chosen = std::getenv("TARNWICK_BENCH_CLI");
    return chosen != nullptr && *chosen != '\0' ? chosen : TARNWICK_CLI_PATH;
}

bool onSearchPath(const std::string& program) {
    std::string command = "command -v " + program + " > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Runs once: wall time and peak memory of the child, which is pinned to cores 0 and 1 when asked.
Timing once(const Run& run) {
    auto start = Clock::now();
    pid_t child = fork();
    if (child < 0) std::abort();
    if (child == 0) {
        if (run.pinned) {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(0, &set);
            CPU_SET(1, &set);
            if (sched_setaffinity(0, sizeof set, &set) != 0) _exit(126);
        }
        if (run.limitMiB > 0) {
            struct rlimit limit {};
            limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(run.limitMiB) << 20;
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
        }
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        for (const auto& variable : run.environment) putenv(const_cast<char*>(variable.c_str()));
        std::vector<char*> argv;
        for (const auto& argument : run.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) std::abort();
    Timing timing;
    timing.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    timing.peakKiB = usage.ru_maxrss;
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    timing.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    timing.ran = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return timing;
}

Timing best(const Run& run, int rounds) {
    (void)once(run);  // warms the cache
    Timing fastest;
    for (int i = 0; i < rounds; ++i) {
        Timing t = once(run);
        if (t.seconds < fastest.seconds) fastest = t;
    }
    return fastest;
}

// What the walk's system calls cost here on one core, warm cache, per entry of `home`: listing
// its folders, and reading one entry's status (fstatat, no link followed); best of five.
struct ReadCost {
    double listing = 1e9;
    double status = 1e9;
    size_t entries = 0;
    /// Every entry listed and looked up once, shared perfectly between two cores.
    [[nodiscard]] double twoCoreFloor() const {
        return (listing + status) * static_cast<double>(entries) / 2;
    }
};

ReadCost measureReadCost(const std::string& home) {
    std::map<std::string, std::vector<std::string>> folders{{home, {}}};
    (void)tarnwick::walkFolder(home, {}, [&](const tarnwick::WalkEntry& entry) {
        folders[entry.folderPath].push_back(entry.name);
        if (entry.type == DT_DIR) folders[entry.folderPath + "/" + entry.name];
        return true;
    });
    cpu_set_t saved, one;
    sched_getaffinity(0, sizeof saved, &saved);
    CPU_ZERO(&one);
    CPU_SET(0, &one);
    sched_setaffinity(0, sizeof one, &one);
    ReadCost cost;
    for (const auto& [path, names] : folders) cost.entries += names.size();
    const double entries = static_cast<double>(std::max<size_t>(cost.entries, 1));
    for (int round = 0; round < 5; ++round) {
        auto start = Clock::now();
        for (const auto& [path, names] : folders) {
            DIR* dir = opendir(path.c_str());
            if (dir == nullptr) continue;
            while (readdir(dir) != nullptr) {
            }
            closedir(dir);
        }
        auto listed = Clock::now();
        struct stat info;
        for (const auto& [path, names] : folders) {
            int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            for (const auto& name : names) (void)fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW);
            close(fd);
        }
        auto looked = Clock::now();
        cost.listing =
            std::min(cost.listing, std::chrono::duration<double>(listed - start).count() / entries);
        cost.status = std::min(cost.status, std::chrono::duration<double>(looked - listed).count() / entries);
    }
    sched_setaffinity(0, sizeof saved, &saved);
    return cost;
}

// The same, measured in a child process, so that what it holds never counts in a run's peak memory.
ReadCost readCost(const std::string& home) {
    int channel[2];
    if (pipe(channel) != 0) std::abort();
    pid_t child = fork();
    if (child < 0) std::abort();
    if (child == 0) {
        close(channel[0]);
        ReadCost cost = measureReadCost(home);
        _exit(write(channel[1], &cost, sizeof cost) == static_cast<ssize_t>(sizeof cost) ? 0 : 1);
    }
    close(channel[1]);
    ReadCost cost;
    if (read(channel[0], &cost, sizeof cost) != static_cast<ssize_t>(sizeof cost)) std::abort();
    close(channel[0]);
    waitpid(child, nullptr, 0);
    return cost;
}

void compare(const std::string& label, const std::string& home, const std::string& root, bool pinned,
             int rounds, bool haveGdu, long limitMiB, const ReadCost& cost) {
    Run scan{{cliPath(), "scan", "--json", "--root", root}, {"HOME=" + home}, pinned, limitMiB};
    // The default report (tables, totals, last use) from the same scan.
    Run report{{cliPath(), "scan", "--root", root}, {"HOME=" + home}, pinned, limitMiB};
    Run du{{"du", "-sb", home}, {}, pinned};
    Run gdu{{"gdu", "--non-interactive", "--no-progress", home}, {}, pinned};
    Timing scanTime = best(scan, rounds), duTime = best(du, rounds);
    std::printf(
        "%-44s %-7s scan %.3f s (CPU %.3f s) %ld KiB%s, du -sb %.3f s (CPU %.3f s) %ld KiB: ratio %.2f, "
        "CPU %.2f",
        label.c_str(), pinned ? "2 cores" : "all", scanTime.seconds, scanTime.cpuSeconds, scanTime.peakKiB,
        scanTime.ran ? "" : " (FAILED)", duTime.seconds, duTime.cpuSeconds, duTime.peakKiB,
        scanTime.seconds / duTime.seconds, scanTime.cpuSeconds / duTime.cpuSeconds);
    if (haveGdu) {
        Timing gduTime = best(gdu, rounds);
        std::printf("; gdu %.3f s (CPU %.3f s) %ld KiB: ratio %.2f", gduTime.seconds, gduTime.cpuSeconds,
                    gduTime.peakKiB, scanTime.seconds / gduTime.seconds);
    }
    if (pinned) {
        const double floor = cost.twoCoreFloor();
        std::printf("; stat floor %.3f s (%.2f× du): scan %.2f× it", floor, floor / duTime.seconds,
                    scanTime.seconds / floor);
    }
    Timing reportTime = best(report, rounds);
    std::printf("; report %.3f s%s: ratio to --json %.2f\n", reportTime.seconds,
                reportTime.ran ? "" : " (FAILED)", reportTime.seconds / scanTime.seconds);
}

}  // namespace

int main(int argc, char** argv) {
    std::string base = std::string(argc > 1 ? argv[1] : "/tmp") + "/tarnwick-bench-scan-hub";
    int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    long limitMiB = argc > 3 ? std::atol(argv[3]) : 4096;
    int only = argc > 4 ? std::atoi(argv[4]) : -1;
    const Home homes[] = {
        {"1 repository, 3,000 digest-named weights", {1, 3000, 8, false}},
        {"300,000 entries, a third weights (30 repos)", {30, 1667, 3333, false}},
        {"200 repositories of 500 plain files", {200, 50, 450, true}},
        {"1 repository of 100,000 plain files", {1, 1000, 99000, true}},
        {"1 repository of 50,000 links, 50,000 blobs", {1, 16667, 33333, false}},
        {"1,000,000 entries (100 repos)", {100, 1667, 3333, false}},
        {"5 repositories of 60,000 plain files", {5, 600, 59400, true}},
        {"1 folder of 100,000 plain files", {1, 0, 100008, true}},
    };
    bool haveGdu = onSearchPath("gdu");
    std::printf(
        "usable cores: %u; pinned runs on cores 0 and 1; best of %d; the scan limited to %ld MiB of "
        "address space%s\n",
        tarnwick::usableCoreCount(), rounds, limitMiB, haveGdu ? "" : "; gdu not installed");
    std::string root = base + "/system-root";
    std::string command = "mkdir -p '" + root + "'";
    if (std::system(command.c_str()) != 0) return 1;
    for (size_t i = 0; i < std::size(homes); ++i) {
        if (only >= 0 && static_cast<size_t>(only) != i) continue;
        const Home& home = homes[i];
        std::string folder = base + "/home-" + std::to_string(i);
        if (access(folder.c_str(), F_OK) != 0) makeHome(folder, home.layout);
        const ReadCost cost = readCost(folder);
        std::printf("%-44s %zu entries: listing %.0f ns and one status read %.0f ns per entry on one core\n",
                    home.name, cost.entries, cost.listing * 1e9, cost.status * 1e9);
        for (bool pinned : {false, true})
            compare(home.name, folder, root, pinned, rounds, haveGdu, limitMiB, cost);
    }

    if (only >= 0) return 0;
    // An empty home and a system root whose only Docker client has no engine to answer it.
    std::string empty = base + "/home-empty";
    std::string dockerRoot = base + "/docker-root";
    command = "mkdir -p '" + empty + "' '" + dockerRoot + "/usr/local/bin'";
    if (std::system(command.c_str()) != 0) return 1;
    std::string client;
    for (const char* candidate : {"/usr/local/bin/docker", "/usr/bin/docker"}) {
        if (access(candidate, X_OK) == 0) {
            client = candidate;
            break;
        }
    }
    if (client.empty()) {
        std::printf("no Docker client on this machine: the empty-home scan is skipped\n");
        return 0;
    }
    std::string planted = dockerRoot + "/usr/local/bin/docker";
    unlink(planted.c_str());
    if (symlink(client.c_str(), planted.c_str()) != 0) return 1;
    Run scan{{cliPath(), "scan", "--json", "--root", dockerRoot}, {"HOME=" + empty}};
    // What the scan asks the client when no engine answers, through the same runner: its active
    // context, then the engine's version. Run here with the same home, in turn with the scan and
    // more often than the rest: the client's own start varies by more than what is measured.
    setenv("HOME", empty.c_str(), 1);
    tarnwick::ShellCommandRunner runner;
    Timing scanTime = best(scan, 1);
    double commands = 1e9;
    for (int i = 0; i < std::max(rounds, 10); ++i) {
        auto start = Clock::now();
        auto shown = runner.run(client, {"context", "show"}, 10);
        std::string context = shown.stdoutText.substr(0, shown.stdoutText.find('\n'));
        (void)runner.run(client, {"--context", context, "version", "--format", "{{.Server.Version}}"}, 10);
        commands = std::min(commands, std::chrono::duration<double>(Clock::now() - start).count());
        Timing again = once(scan);
        if (again.seconds < scanTime.seconds) scanTime = again;
    }
    std::printf(
        "empty home, Docker client without engine: scan %.3f s, its Docker commands %.3f s: %+.0f ms\n",
        scanTime.seconds, commands, (scanTime.seconds - commands) * 1000);
    return 0;
}
