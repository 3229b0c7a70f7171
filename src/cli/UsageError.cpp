#include "cli/UsageError.h"

#include <CLI/CLI.hpp>

#include <algorithm>

#include "cli/NearestName.h"
#include "platform/DisplayText.h"
#include "platform/Text.h"

namespace tarnwick {

namespace {

// How far a command line reached: the deepest command its words name, and the first word that
// is neither a known command where one must stand nor a known option.
struct CommandWalk {
    const CLI::App* command = nullptr;
    std::string path = "tarnwick";
    std::optional<std::string> unknownCommand;
    std::optional<std::string> unknownOption;
};

// The option `word` names on `command` or on a command above it (options fall through).
const CLI::Option* optionFor(const CLI::App* command, const std::string& word) {
    const std::string name = word.substr(0, word.find('='));
    for (; command != nullptr; command = command->get_parent()) {
        if (const auto* option = command->get_option_no_throw(name)) return option;
    }
    return nullptr;
}

std::vector<std::string> optionNames(const CLI::App* command) {
    std::vector<std::string> names;
    for (; command != nullptr; command = command->get_parent()) {
        for (const auto* option : command->get_options()) {
            for (const auto& name : option->get_lnames()) names.push_back("--" + name);
            for (const auto& name : option->get_snames()) names.push_back("-" + name);
        }
    }
    // An option a command repeats from above (--json) is one candidate, not a tie.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::string unknownCommandText(const std::string& word, const std::string& path,
                               const std::vector<std::string>& names) {
    std::string message = "'" + word + "' is not a " + path + " command; ";
    if (auto nearest = nearestName(word, names)) return message + "did you mean '" + *nearest + "'?";
    return message + "the commands are: " + joinStrings(names, ", ");
}

CommandWalk walk(const CLI::App& app, const std::vector<std::string>& arguments) {
    CommandWalk reached;
    reached.command = &app;
    bool commandsEnded = false;
    for (size_t at = 0; at < arguments.size(); ++at) {
        const std::string& word = arguments[at];
        if (word == "--") break;
        if (word.size() > 1 && word[0] == '-') {
            const auto* option = optionFor(reached.command, word);
            if (option == nullptr) {
                if (!reached.unknownOption) reached.unknownOption = word;
                continue;
            }
            if (word.find('=') == std::string::npos && option->get_expected_min() > 0) ++at;
            continue;
        }
        if (commandsEnded) continue;
        auto subcommands = reached.command->get_subcommands([](const CLI::App*) { return true; });
        if (subcommands.empty()) {
            commandsEnded = true;
            continue;
        }
        const CLI::App* next = nullptr;
        std::vector<std::string> names;
        for (const auto* command : subcommands) {
            names.push_back(command->get_name());
            if (command->get_name() == word) next = command;
        }
        if (next == nullptr) {
            reached.unknownCommand = unknownCommandText(word, reached.path, names);
            return reached;
        }
        reached.command = next;
        reached.path += " " + word;
    }
    return reached;
}

std::string unknownOptionText(const CommandWalk& reached) {
    const std::string& word = *reached.unknownOption;
    std::string message = "unknown option '" + word.substr(0, word.find('=')) + "'";
    if (reached.path != "tarnwick") message += " for '" + reached.path + "'";
    if (auto nearest = nearestName(word.substr(0, word.find('=')), optionNames(reached.command))) {
        message += "; did you mean '" + *nearest + "'?";
    }
    return message;
}

std::vector<std::string> commandNames(const CLI::App* command) {
    std::vector<std::string> names;
    for (const auto* below : command->get_subcommands([](const CLI::App*) { return true; })) {
        names.push_back(below->get_name());
    }
    return names;
}

// The parser's own wording where it speaks of its internals ("subcommand", "The following").
std::string parserText(const CommandWalk& reached, const std::string& message) {
    if (message == "A subcommand is required") {
        return "'" + reached.path + "' needs a command: " + joinStrings(commandNames(reached.command), ", ");
    }
    for (const std::string prefix :
         {"The following argument was not expected: ", "The following arguments were not expected: "}) {
        if (message.rfind(prefix, 0) == 0) {
            return "unexpected argument for '" + reached.path + "': " + message.substr(prefix.size());
        }
    }
    return message;
}

}  // namespace

std::optional<std::string> unknownCommandIn(const CLI::App& app, const std::vector<std::string>& arguments) {
    return walk(app, arguments).unknownCommand;
}

std::string usageErrorText(const CLI::App& app, const std::vector<std::string>& arguments,
                           const std::string& parserMessage) {
    auto reached = walk(app, arguments);
    std::string message = reached.unknownCommand  ? *reached.unknownCommand
                          : reached.unknownOption ? unknownOptionText(reached)
                                                  : parserText(reached, parserMessage);
    return "tarnwick: " + displayEscaped(message) + "\nTry '" + displayEscaped(reached.path) +
           " --help' for more information.\n";
}

}  // namespace tarnwick
