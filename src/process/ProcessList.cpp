#include "process/ProcessList.h"

#include <map>
#include <set>
#include <sstream>
#include <string_view>

#include "platform/Text.h"

namespace tarnwick {

namespace {

// A command name column is never longer than a path.
constexpr size_t kLongestCommandName = 1024;

}  // namespace

std::vector<RunningProcess> processListWithoutLineage(const std::string& psOutput, long self) {
    struct Line {
        long pid, parent;
        std::string rest;
    };
    std::vector<Line> lines;
    std::map<long, long> parents;
    std::istringstream stream(psOutput);
    std::string text;
    while (std::getline(stream, text)) {
        std::istringstream fields(text);
        Line line{-1, -1, {}};
        if (!(fields >> line.pid >> line.parent)) {
            lines.push_back({-1, -1, text});  // not the expected shape: searched as it is
            continue;
        }
        std::getline(fields, line.rest);
        parents[line.pid] = line.parent;
        lines.push_back(std::move(line));
    }
    std::set<long> lineage;
    for (long pid = self; pid > 0 && lineage.insert(pid).second;) {
        auto parent = parents.find(pid);
        if (parent == parents.end()) break;
        pid = parent->second;
    }
    std::vector<RunningProcess> kept;
    for (const auto& line : lines) {
        if (line.pid > 0 && lineage.count(line.pid)) continue;
        kept.push_back({line.pid, line.rest});
    }
    return kept;
}

// The name column may hold spaces, so every split within it is tried.
std::string commandLineOf(const std::string& rest) {
    std::string_view text = trimWhitespace(rest);
    for (size_t gap = text.find(' '); gap != std::string_view::npos && gap <= kLongestCommandName;
         gap = text.find(' ', gap + 1)) {
        std::string_view name = text.substr(0, gap);
        std::string_view arguments = trimWhitespace(text.substr(gap));
        std::string_view program = arguments.substr(0, arguments.find(' '));
        bool endsWithName = program.size() > name.size() &&
                            program.substr(program.size() - name.size()) == name &&
                            program[program.size() - name.size() - 1] == '/';
        if (program == name || endsWithName) return std::string(arguments);
    }
    return std::string(text);
}

}  // namespace tarnwick
