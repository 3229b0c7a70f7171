#include "process/ProcessTable.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "support/ScratchHome.h"
#include "support/ScriptedRunner.h"

namespace tarnwick {
namespace {

using testing::writeFile;

/// Lays out one process folder as Linux does: status, comm, cmdline (NUL after each argument) and
/// the links exe and cwd.
void plantProcess(const std::string& proc, const ProcessEntry& entry, const std::string& status = {}) {
    std::string folder = proc + "/" + std::to_string(entry.pid);
    writeFile(folder + "/status", status.empty() ? "Name:\t" + entry.name + "\nState:\t" +
                                                       (entry.zombie ? "Z (zombie)" : "S (sleeping)") +
                                                       "\nUid:\t" + std::to_string(entry.uid) + "\t0\t0\t0\n"
                                                 : status);
    writeFile(folder + "/comm", entry.name + "\n");
    std::string cmdline;
    for (const auto& argument : entry.arguments) cmdline += argument + '\0';
    writeFile(folder + "/cmdline", cmdline);
    if (!entry.executable.empty()) {
        ASSERT_EQ(symlink(entry.executable.c_str(), (folder + "/exe").c_str()), 0);
    }
    if (!entry.workingFolder.empty()) {
        ASSERT_EQ(symlink(entry.workingFolder.c_str(), (folder + "/cwd").c_str()), 0);
    }
}

ProcessEntry entry(long pid, std::string name, std::vector<std::string> arguments, std::string exe = {},
                   std::string cwd = {}) {
    ProcessEntry result;
    result.pid = pid;
    result.uid = static_cast<long>(getuid());
    result.name = std::move(name);
    result.arguments = std::move(arguments);
    result.executable = std::move(exe);
    result.workingFolder = std::move(cwd);
    return result;
}

TEST(ProcessTable, ReadsEveryProcessOfAProcFolder) {
    testing::ScratchDirectory proc("proc");
    long self = 4100;
    std::vector<ProcessEntry> planted = {
        entry(self, "tarnwick", {"tarnwick", "uninstall", "Claude Code"}, "/usr/bin/tarnwick", "/home/u"),
        entry(4200, "node", {"node", "/usr/lib/node_modules/@anthropic-ai/claude-code/cli.js", "--resume"},
              "/usr/bin/node", "/home/u/project"),
        entry(4300, "kthreadd", {}),
    };
    ProcessEntry zombie = entry(4400, "claude", {});
    zombie.zombie = true;
    planted.push_back(zombie);
    ProcessEntry deleted =
        entry(4500, "2.0.1", {"claude"}, "/home/u/.local/share/claude/versions/2.0.1 (deleted)");
    planted.push_back(deleted);
    for (const auto& process : planted) plantProcess(proc.path(), process);
    writeFile(proc / "sys/kernel/pid_max", "4194304\n");  // not a process
    ASSERT_EQ(symlink(std::to_string(self).c_str(), (proc / "self").c_str()), 0);

    auto table = readProcFolder(proc.path(), self);
    ASSERT_FALSE(table.unreadable) << *table.unreadable;
    std::sort(table.processes.begin(), table.processes.end(),
              [](const auto& a, const auto& b) { return a.pid < b.pid; });
    planted.back().executable = "/home/u/.local/share/claude/versions/2.0.1";  // where it ran from
    EXPECT_EQ(table.processes, planted);
}

TEST(ProcessTable, WhatCannotBeReadWholeIsNoTable) {
    struct Case {
        const char* name;
        std::function<void(const std::string& proc)> plant;
        std::string reason;  // after the folder's path
        bool needsNonRoot = false;
    };
    long self = 4100;
    auto ours = [self](const std::string& proc) {
        plantProcess(proc, entry(self, "tarnwick", {"tarnwick"}));
    };
    const Case cases[] = {
        {"no such folder", [](const std::string& proc) { testing::removeTree(proc); },
         ": No such file or directory"},
        {"an empty folder (nothing mounted)", [](const std::string&) {}, ": does not list this process"},
        {"only other processes",
         [](const std::string& proc) { plantProcess(proc, entry(1, "init", {"init"})); },
         ": does not list this process"},
        {"a status without the user",
         [&](const std::string& proc) {
             ours(proc);
             plantProcess(proc, entry(4200, "claude", {"claude"}), "Name:\tclaude\nState:\tS (sleeping)\n");
         },
         "/4200/status: no user or state"},
        {"one of ours closed to us",
         [&](const std::string& proc) {
             ours(proc);
             plantProcess(proc, entry(4200, "claude", {"claude"}));
             chmod((proc + "/4200/cmdline").c_str(), 0);
         },
         "/4200/cmdline: Permission denied", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsNonRoot && geteuid() == 0) continue;  // nothing is closed to root
        testing::ScratchDirectory proc("proc");
        c.plant(proc.path());
        auto table = readProcFolder(proc.path(), self);
        EXPECT_EQ(table.unreadable, proc.path() + c.reason);
        EXPECT_TRUE(table.processes.empty()) << "a partial table is no proof of absence";
    }
}

TEST(ProcessTable, ReadsThisMachinesProcFolderWithARealChildAndAZombie) {
    if (access("/proc/self/status", R_OK) != 0) GTEST_SKIP() << "no /proc here";
    pid_t sleeper = fork();
    if (sleeper == 0) {
        execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    pid_t zombie = fork();
    if (zombie == 0) _exit(0);
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(zombie), &info, WEXITED | WNOWAIT), 0);  // ended, not reaped

    auto table = readProcFolder("/proc", static_cast<long>(getpid()));
    ASSERT_FALSE(table.unreadable) << *table.unreadable;
    auto find = [&](long pid) {
        auto found = std::find_if(table.processes.begin(), table.processes.end(),
                                  [pid](const ProcessEntry& e) { return e.pid == pid; });
        return found == table.processes.end() ? nullptr : &*found;
    };
    const ProcessEntry* self = find(getpid());
    ASSERT_TRUE(self);
    EXPECT_EQ(self->uid, static_cast<long>(getuid()));
    EXPECT_FALSE(self->arguments.empty());
    EXPECT_FALSE(self->executable.empty());
    const ProcessEntry* ended = find(zombie);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ended->zombie);
    EXPECT_TRUE(ended->arguments.empty());
    const ProcessEntry* child = find(sleeper);
    ASSERT_TRUE(child);
    EXPECT_FALSE(child->zombie);

    kill(sleeper, SIGKILL);
    waitpid(sleeper, nullptr, 0);
    waitpid(zombie, nullptr, 0);
}

TEST(ProcessTable, PsListingsJoinedByPid) {
    std::string states =
        "    1     0 Ss   /sbin/launchd\n"
        "  500   501 S    /Applications/Codex.app/Contents/MacOS/Codex (Service)\n"
        "  600   501 Z    <defunct>\n";
    std::string args =
        "    1 /sbin/launchd\n"
        "  500 /Applications/Codex.app/Contents/MacOS/Codex (Service) --type=service\n";
    auto table = processTableFromPs(states, args);
    ASSERT_FALSE(table.unreadable);
    ASSERT_EQ(table.processes.size(), 3u);
    const auto& codex = table.processes[1];
    EXPECT_EQ(codex.pid, 500);
    EXPECT_EQ(codex.uid, 501);
    EXPECT_EQ(codex.name, "Codex (Service)");
    EXPECT_EQ(codex.executable, "/Applications/Codex.app/Contents/MacOS/Codex (Service)");
    EXPECT_EQ(codex.arguments, (std::vector<std::string>{"/Applications/Codex.app/Contents/MacOS/Codex",
                                                         "(Service)", "--type=service"}));
    EXPECT_TRUE(table.processes[2].zombie);

    EXPECT_EQ(processTableFromPs("", "").unreadable, "/bin/ps: listed no processes");
    EXPECT_EQ(processTableFromPs("garbage\n", "").unreadable, "/bin/ps: unexpected line: garbage");
}

}  // namespace
}  // namespace tarnwick
