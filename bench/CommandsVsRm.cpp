// Whole tarnwick commands beside `rm -rf` and `du -sb` of identical copies: the plan alone
// (`--dry-run`), `model delete --yes` of a HuggingFace model and `uninstall --yes` of Claude Code
// with the Shield on and off, each of 100,000 files in one folder and spread over 1,000 folders;
// `scan --json` of the same home too, since the plan walks what the scan sizes. Warm cache, best
// of a few rounds (each on a fresh copy), on every usable core and pinned to cores 0 and 1; prints
// wall and CPU time and both as ratios to `rm -rf` (and the dry run's to the scan and `du -sb`).
//   bench_commands_vs_rm [BASE [ROUNDS]]   everything is built under BASE/tarnwick-bench-commands
// The command runs with HOME and its --root inside that folder and fake npm, ollama, ps, systemctl
// and docker first on its search path: nothing outside BASE is read for a target or written.
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "SyntheticHub.h"
#include "platform/CoreCount.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFiles = 100000;
constexpr int kFolders = 1000;

void shell(const std::string& command) {
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
}

void writeText(int folder, const std::string& name, const std::string& text) {
    tarnwick::UniqueFd fd(openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd.valid() || write(fd.get(), text.data(), text.size()) != ssize_t(text.size())) std::abort();
}

// Where the `index`th of kFiles lies: the one folder, or one of kFolders.
int folderFor(int index, bool spread, int single, std::vector<tarnwick::UniqueFd>& folders, int parent,
              const std::string& prefix) {
    if (!spread) return single;
    int which = index % kFolders;
    if (folders.size() < kFolders) folders.resize(kFolders);
    if (!folders[which].valid()) {
        char name[32];
        std::snprintf(name, sizeof name, "%s%04d", prefix.c_str(), which);
        folders[which] = bench::makeFolder(parent, name);
    }
    return folders[which].get();
}

// A hub repository as the hub writes it: refs/main, blobs named by their hashes (one folder, as
// the hub keeps them), and the snapshot's files as relative links to them, half the files each.
void makeHubModel(const std::string& home, bool spread) {
    std::string hub = home + "/.cache/huggingface/hub";
    shell("mkdir -p '" + hub + "'");
    tarnwick::UniqueFd root(open(hub.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    auto repository = bench::makeFolder(root.get(), "models--org--corpus");
    auto blobs = bench::makeFolder(repository.get(), "blobs");
    auto refs = bench::makeFolder(repository.get(), "refs");
    const std::string commit = bench::gitHashName("commit corpus");
    writeText(refs.get(), "main", commit);
    auto snapshots = bench::makeFolder(repository.get(), "snapshots");
    auto snapshot = bench::makeFolder(snapshots.get(), commit);
    writeText(snapshot.get(), "config.json", "{}");
    auto data = bench::makeFolder(snapshot.get(), "data");
    std::vector<tarnwick::UniqueFd> shards;
    for (int i = 0; i < kFiles / 2; ++i) {
        const std::string blob = bench::gitHashName("corpus/" + std::to_string(i));
        bench::writeSparse(blobs.get(), blob, (i % 7) * 512 + i % 100);
        int folder = folderFor(i, spread, data.get(), shards, data.get(), "shard-");
        char name[32];
        std::snprintf(name, sizeof name, "train-%06d.json", i);
        std::string target = std::string(spread ? "../../../../" : "../../../") + "blobs/" + blob;
        if (symlinkat(target.c_str(), folder, name) != 0) std::abort();
    }
}

// Claude Code as its native installer and its sessions leave it: ~/.local/bin/claude linked into
// ~/.local/share/claude/versions, the login in ~/.claude/.credentials.json and ~/.claude.json, and
// the sessions' transcripts under ~/.claude/projects (one project, or one per folder).
void makeClaudeCode(const std::string& home, bool spread) {
    shell("mkdir -p '" + home + "/.local/bin' '" + home + "/.local/share/claude/versions' '" + home +
          "/.claude/projects'");
    shell("printf '#!/bin/sh\\n' > '" + home + "/.local/share/claude/versions/1.0.0' && chmod +x '" + home +
          "/.local/share/claude/versions/1.0.0' && ln -s ../share/claude/versions/1.0.0 '" + home +
          "/.local/bin/claude'");
    shell("printf '{\"claudeAiOauth\":{\"accessToken\":\"x\"}}' > '" + home + "/.claude/.credentials.json'");
    shell("printf '{\"numStartups\":3}' > '" + home + "/.claude.json'");
    tarnwick::UniqueFd projects(open((home + "/.claude/projects").c_str(), O_RDONLY | O_DIRECTORY));
    auto one = bench::makeFolder(projects.get(), "-home-user-work");
    std::vector<tarnwick::UniqueFd> folders;
    for (int i = 0; i < kFiles; ++i) {
        int folder = folderFor(i, spread, one.get(), folders, projects.get(), "-home-user-work-");
        std::string name = bench::gitHashName("session " + std::to_string(i)).substr(0, 32) + ".jsonl";
        bench::writeSparse(folder, name, (i % 5) * 700 + 200);
    }
}

// Fakes for every program the commands may start: nothing of this machine is asked or changed.
void makeFakes(const std::string& bin) {
    shell("mkdir -p '" + bin + "'");
    for (const char* name : {"npm", "ollama", "ps", "systemctl", "docker"})
        shell("printf '#!/bin/sh\\nexit 0\\n' > '" + bin + "/" + name + "' && chmod +x '" + bin + "/" + name +
              "'");
}

struct Timing {
    double wall = 1e9;
    double cpu = 0;
    bool ran = false;
};

// Runs once, pinned to cores 0 and 1 when asked: wall time and the child's CPU time.
Timing once(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            bool pinned) {
    auto start = Clock::now();
    pid_t child = fork();
    if (child < 0) std::abort();
    if (child == 0) {
        if (pinned) {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(0, &set);
            CPU_SET(1, &set);
            if (sched_setaffinity(0, sizeof set, &set) != 0) _exit(126);
        }
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        for (const auto& variable : environment) putenv(const_cast<char*>(variable.c_str()));
        std::vector<char*> argv;
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) std::abort();
    Timing timing;
    timing.wall = std::chrono::duration<double>(Clock::now() - start).count();
    timing.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // 3: data remains, which the Shield's uninstall ends with.
    timing.ran = WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 3);
    return timing;
}

struct Case {
    std::string label;
    std::vector<std::string> arguments;  // the command after the program's name
    bool consumes = false;               // it removes its tree: each round gets a fresh copy
};

struct Home {
    std::string template_;  // the pristine home, never run on
    std::string work;       // the copy a command runs on
    std::string removable;  // the part `rm -rf` and `du -sb` get a copy of
};

Timing best(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            bool pinned, int rounds, const std::string& fresh) {
    Timing fastest;
    for (int i = 0; i <= rounds; ++i) {
        if (!fresh.empty()) shell(fresh);
        Timing t = once(arguments, environment, pinned);
        if (i == 0) continue;  // warms the cache
        if (t.wall < fastest.wall) fastest = t;
    }
    return fastest;
}

void compare(const Home& home, const std::vector<Case>& cases, const std::string& root,
             const std::string& bin, int rounds) {
    std::string copy = home.work + "-rm";
    std::string part = home.removable.substr(home.template_.size());
    std::string freshHome =
        "rm -rf '" + home.work + "' && cp -a '" + home.template_ + "' '" + home.work + "'";
    std::string freshCopy = "rm -rf '" + copy + "' && cp -a '" + home.template_ + part + "' '" + copy + "'";
    std::vector<std::string> environment{"HOME=" + home.work, "PATH=" + bin + ":/usr/bin:/bin"};
    for (bool pinned : {false, true}) {
        Timing rm = best({"rm", "-rf", copy}, {}, pinned, rounds, freshCopy);
        shell(freshCopy);
        Timing du = best({"du", "-sb", copy}, {}, pinned, rounds, "");
        shell(freshHome);
        Timing scan =
            best({TARNWICK_CLI_PATH, "scan", "--json", "--root", root}, environment, pinned, rounds, "");
        const char* cores = pinned ? "2 cores" : "all";
        std::printf("  %-7s rm -rf %.3f s (CPU %.3f s), du -sb %.3f s, scan %.3f s (CPU %.3f s)\n", cores,
                    rm.wall, rm.cpu, du.wall, scan.wall, scan.cpu);
        for (const auto& c : cases) {
            std::vector<std::string> arguments{TARNWICK_CLI_PATH};
            arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
            arguments.insert(arguments.end(), {"--quiet", "--root", root});
            Timing t = best(arguments, environment, pinned, rounds, c.consumes ? freshHome : "");
            std::printf("  %-7s %-34s %.3f s (CPU %.3f s)%s: %.2f x rm -rf, CPU %.2f x", cores,
                        c.label.c_str(), t.wall, t.cpu, t.ran ? "" : " (FAILED)", t.wall / rm.wall,
                        t.cpu / rm.cpu);
            if (!c.consumes)
                std::printf("; %.2f x scan, %.2f x du -sb", t.wall / scan.wall, t.wall / du.wall);
            std::printf("\n");
        }
    }
    shell("rm -rf '" + copy + "'");
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string base = std::string(argc > 1 ? argv[1] : "/tmp") + "/tarnwick-bench-commands";
    int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    std::string root = base + "/system-root";
    std::string bin = base + "/bin";
    shell("mkdir -p '" + root + "'");
    makeFakes(bin);
    std::printf("usable cores: %u; pinned runs on cores 0 and 1; best of %d; %d files\n",
                tarnwick::usableCoreCount(), rounds, kFiles);
    const std::string model = "org/corpus";
    const std::vector<Case> modelCases = {
        {"model delete --dry-run", {"model", "delete", model, "--dry-run"}, false},
        {"model delete --yes", {"model", "delete", model, "--yes"}, true},
    };
    const std::vector<Case> appCases = {
        {"uninstall --dry-run (Shield on)", {"uninstall", "Claude Code", "--dry-run"}, false},
        {"uninstall --yes (Shield on)", {"uninstall", "Claude Code", "--yes"}, true},
        {"uninstall --shield off --yes", {"uninstall", "Claude Code", "--shield", "off", "--yes"}, true},
    };
    for (bool spread : {false, true}) {
        const char* layout = spread ? "spread over 1,000 folders" : "in one folder";
        std::string tag = spread ? "spread" : "flat";
        Home hub{base + "/hub-" + tag, base + "/hub-" + tag + "-run",
                 base + "/hub-" + tag + "/.cache/huggingface/hub/models--org--corpus"};
        if (access(hub.template_.c_str(), F_OK) != 0) makeHubModel(hub.template_, spread);
        std::printf("HuggingFace model, %d blobs and %d links %s:\n", kFiles / 2, kFiles / 2, layout);
        compare(hub, modelCases, root, bin, rounds);
        Home claude{base + "/claude-" + tag, base + "/claude-" + tag + "-run",
                    base + "/claude-" + tag + "/.claude"};
        if (access(claude.template_.c_str(), F_OK) != 0) makeClaudeCode(claude.template_, spread);
        std::printf("Claude Code, %d session files %s:\n", kFiles, layout);
        compare(claude, appCases, root, bin, rounds);
    }
    return 0;
}
