#include "process/RunningProcessMatch.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <set>

#include "platform/PathText.h"
#include "platform/Text.h"

namespace tarnwick {

namespace {

// Programs that run the file named by their first operand.
bool isInterpreter(std::string name) {
    static const std::set<std::string> known = {"sh",   "bash", "dash",   "zsh", "ksh",  "mksh",
                                                "fish", "node", "nodejs", "bun", "deno", "python",
                                                "pypy", "ruby", "perl",   "php", "lua",  "osascript"};
    while (!name.empty() && (std::isdigit(static_cast<unsigned char>(name.back())) || name.back() == '.'))
        name.pop_back();
    return known.count(name) > 0;
}

std::string resolved(const std::string& path) {
    char buffer[PATH_MAX];
    if (realpath(path.c_str(), buffer) == nullptr) return path;
    return buffer;
}

/// Each location as written and with its links resolved.
std::vector<std::string> bothForms(const std::vector<std::string>& locations) {
    std::vector<std::string> forms;
    for (const auto& location : locations) {
        if (location.empty()) continue;
        forms.push_back(location);
        std::string real = resolved(location);
        if (real != location) forms.push_back(real);
    }
    return forms;
}

struct Program {
    /// Index in the arguments of the file the process runs (argv[0], or an interpreter's script).
    size_t index = 0;
    /// The module after `-m`, when the interpreter runs one instead of a file.
    bool module = false;
};

Program programOf(const ProcessEntry& process) {
    const auto& arguments = process.arguments;
    bool interpreter = isInterpreter(lastComponent(arguments[0])) ||
                       (!process.executable.empty() && isInterpreter(lastComponent(process.executable)));
    if (!interpreter) return {};
    for (size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == "-m" && i + 1 < arguments.size()) return {i + 1, true};
        if (arguments[i].empty() || arguments[i][0] != '-') return {i, false};
    }
    return {};
}

bool runsFrom(const ProcessEntry& process, const Program& program,
              const std::vector<std::string>& locations) {
    std::vector<std::string> paths;
    if (!process.executable.empty()) paths.push_back(process.executable);
    for (size_t index : {size_t{0}, program.index}) {
        const std::string& argument = process.arguments[index];
        if (program.module && index == program.index) continue;
        if (argument.find('/') == std::string::npos) continue;
        if (argument[0] == '/') {
            paths.push_back(argument);
        } else if (!process.workingFolder.empty()) {
            paths.push_back(process.workingFolder + "/" + argument);
        }
    }
    for (const auto& path : paths) {
        std::string real = resolved(path);
        for (const auto& location : locations) {
            if (isSameOrInside(path, location) || isSameOrInside(real, location)) return true;
        }
    }
    return false;
}

// `name` is the program's file name, alone or with the arguments after it ("codex app-server").
bool startsCommand(const std::string& name, const ProcessEntry& process, const Program& program) {
    const auto& arguments = process.arguments;
    std::string words = program.module ? arguments[program.index] : lastComponent(arguments[program.index]);
    for (size_t next = program.index + 1; words.size() < name.size() && next < arguments.size(); ++next)
        words += " " + arguments[next];
    return words == name;
}

bool isNamed(const ProcessEntry& process, const Program& program, const std::vector<std::string>& names) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
        return name == process.name || startsCommand(name, process, {}) ||
               startsCommand(name, process, program);
    });
}

}  // namespace

std::optional<RunningProcess> firstRunning(const ProcessTable& table, const ProcessMatch& match, long self,
                                           long user) {
    std::vector<std::string> locations = bothForms(match.locations);
    for (const auto& process : table.processes) {
        if (process.pid == self || process.zombie || process.arguments.empty()) continue;
        Program program = programOf(process);
        bool runs = runsFrom(process, program, locations) ||
                    (process.uid == user && isNamed(process, program, match.names));
        if (runs) return RunningProcess{process.pid, joinStrings(process.arguments, " ")};
    }
    return std::nullopt;
}

RunningCheck checkRunning(const ProcessTableSource& source, const ProcessMatch& match) {
    if (match.names.empty()) return {};
    ProcessTable table = source();
    if (table.unreadable) return {std::nullopt, table.unreadable};
    return {firstRunning(table, match, static_cast<long>(getpid()), static_cast<long>(getuid())),
            std::nullopt};
}

}  // namespace tarnwick
