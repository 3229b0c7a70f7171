#pragma once

// Every command of the tarnwick executable as its own --help describes it: the definitions the
// manual page and the completions are checked against.
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "process/CommandResult.h"

namespace tarnwick::testing {

struct CommandHelp {
    /// "" for tarnwick itself, else "model delete" and the like.
    std::string path;
    std::string usage;
    /// Every spelling of every option: "-h", "--help", "--root" ...
    std::vector<std::string> options;
    std::vector<std::string> subcommands;
};

/// The first words of the lines of `section` ("Options:", "Subcommands:") in `help`.
inline std::vector<std::string> sectionWords(const std::string& help, const std::string& section) {
    std::vector<std::string> words;
    std::istringstream lines(help);
    std::string line;
    bool inside = false;
    while (std::getline(lines, line)) {
        if (line == section) {
            inside = true;
        } else if (inside && line.rfind("  ", 0) == 0 && line.size() > 2 && line[2] != ' ') {
            // Two spaces start an entry; more start the wrapped rest of its description.
            std::istringstream fields(line);
            std::string word;
            fields >> word;
            words.push_back(word);
        } else if (inside && line.rfind("   ", 0) != 0) {
            break;
        }
    }
    return words;
}

/// Walks `run({"--help"})`, then `run({COMMAND..., "--help"})` for every command it lists.
inline std::vector<CommandHelp> commandHelps(
    const std::function<CommandResult(std::vector<std::string>)>& run, const std::string& path = "") {
    std::vector<std::string> arguments;
    std::istringstream words(path);
    for (std::string word; words >> word;) arguments.push_back(word);
    arguments.push_back("--help");
    auto result = run(arguments);
    CommandHelp help{path, {}, {}, sectionWords(result.stdoutText, "Subcommands:")};
    std::istringstream lines(result.stdoutText);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Usage: ", 0) == 0) help.usage = line;
    }
    for (const auto& spelled : sectionWords(result.stdoutText, "Options:")) {
        std::istringstream names(spelled);
        for (std::string name; std::getline(names, name, ',');) help.options.push_back(name);
    }
    std::vector<CommandHelp> all{help};
    for (const auto& subcommand : help.subcommands) {
        auto below = commandHelps(run, path.empty() ? subcommand : path + " " + subcommand);
        all.insert(all.end(), below.begin(), below.end());
    }
    return all;
}

}  // namespace tarnwick::testing
