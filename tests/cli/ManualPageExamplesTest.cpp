// The manual page's examples as a user pastes them: the text roff prints, split into words by the
// shell, is a command line the real parser accepts.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/CommandLine.h"
#include "process/ShellCommandRunner.h"
#include "support/ScratchHome.h"

namespace tarnwick::testing {
namespace {

// What roff prints for the arguments of a font macro line (".B a "b c""): arguments split at
// blanks, a double-quoted argument kept whole without its quotes ("" inside it is one quote), the
// arguments joined by one space, and the escapes the page uses turned into their characters.
std::string printedArguments(const std::string& line) {
    std::vector<std::string> arguments;
    for (std::size_t at = 0; at < line.size();) {
        if (line[at] == ' ') {
            ++at;
            continue;
        }
        std::string argument;
        if (line[at] == '"') {
            for (++at; at < line.size(); ++at) {
                if (line[at] != '"') {
                    argument += line[at];
                } else if (at + 1 < line.size() && line[at + 1] == '"') {
                    argument += '"';
                    ++at;
                } else {
                    ++at;
                    break;
                }
            }
        } else {
            while (at < line.size() && line[at] != ' ') argument += line[at++];
        }
        arguments.push_back(argument);
    }
    std::string joined;
    for (const auto& argument : arguments) joined += (joined.empty() ? "" : " ") + argument;
    std::string printed;
    const std::pair<std::string, std::string> escapes[] = {
        {"\\-", "-"}, {"\\(dq", "\""}, {"\\(aq", "'"}, {"\\e", "\\"}, {"\\&", ""}};
    for (std::size_t at = 0; at < joined.size();) {
        bool replaced = false;
        for (const auto& [escape, character] : escapes) {
            if (joined.compare(at, escape.size(), escape) == 0) {
                printed += character;
                at += escape.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) printed += joined[at++];
    }
    return printed;
}

// Each example's command as printed: the bold line after each ".TP" of the EXAMPLES section.
std::vector<std::string> printedExamples(const std::string& page) {
    std::vector<std::string> examples;
    auto start = page.find("\n.SH EXAMPLES\n");
    if (start == std::string::npos) return examples;
    std::istringstream lines(page.substr(start + 1));
    std::string line, previous;
    std::getline(lines, line);
    while (std::getline(lines, line) && line.rfind(".SH ", 0) != 0) {
        if (previous == ".TP" && line.rfind(".B ", 0) == 0)
            examples.push_back(printedArguments(line.substr(3)));
        previous = line;
    }
    return examples;
}

// The words the shell makes of `command` up to its first pipe, after any variable assignments.
std::vector<std::string> shellWords(const std::string& command) {
    std::string firstStage = command.substr(0, command.find(" | "));
    ShellCommandRunner runner;
    auto split = runner.run("/bin/sh", {"-c", "set -f; printf '%s\\n' " + firstStage}, 30);
    std::vector<std::string> words;
    std::istringstream lines(split.stdoutText);
    for (std::string word; std::getline(lines, word);) {
        if (words.empty() && word.find('=') != std::string::npos) continue;
        words.push_back(word);
    }
    return words;
}

TEST(ManualPageExamples, EachParsesAsPasted) {
    const std::string page = fileText(TARNWICK_MANUAL_PAGE);
    ASSERT_FALSE(page.empty()) << TARNWICK_MANUAL_PAGE;
    auto examples = printedExamples(page);
    ASSERT_GE(examples.size(), 5u);
    for (const auto& example : examples) {
        SCOPED_TRACE(example);
        auto words = shellWords(example);
        ASSERT_FALSE(words.empty());
        EXPECT_EQ(words.front(), "tarnwick");
        std::vector<const char*> argv;
        for (const auto& word : words) argv.push_back(word.c_str());
        auto parsed = parseCommandLine(static_cast<int>(argv.size()), argv.data());
        EXPECT_TRUE(std::holds_alternative<CommandRequest>(parsed)) << "the parser refused it";
    }
}

// A quoted name survives roff: the printed example still quotes it, so the shell keeps it one word.
TEST(ManualPageExamples, QuotedNamesStayOneWord) {
    for (const auto& example : printedExamples(fileText(TARNWICK_MANUAL_PAGE))) {
        if (example.find("laude") == std::string::npos) continue;
        SCOPED_TRACE(example);
        auto words = shellWords(example);
        EXPECT_TRUE(std::find_if(words.begin(), words.end(),
                                 [](const std::string& word) {
                                     return word.find(' ') != std::string::npos;
                                 }) != words.end())
            << "a two-word name lost its quotes";
    }
}

}  // namespace
}  // namespace tarnwick::testing
