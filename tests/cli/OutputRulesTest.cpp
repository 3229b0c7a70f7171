// Where each kind of output goes, for every way standard output can be connected: a pipe, a full
// disk, a file while a terminal is there, a terminal that takes no escapes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "cli/CommandLineFixture.h"

namespace tarnwick::testing {
namespace {

enum class Output { pipe, fullDisk, file };

struct Outcome {
    CommandResult result;
    /// What reached the file standard output went to (Output::file).
    std::string file;
};

class OutputRulesTest : public CommandLineTest {
protected:
    // Runs tarnwick with its standard output sent where `output` says: a shell wrapper in the
    // scratch home redirects it and then becomes tarnwick.
    Outcome run(std::vector<std::string> arguments, ChildTerminal terminal, Output output,
                std::map<std::string, std::string> environment,
                std::function<void(ChildControl&)> whileRunning) {
        arguments.insert(arguments.end(), {"--root", root});
        std::string executable = TARNWICK_CLI_PATH;
        std::string file = home / "stdout";
        if (output != Output::pipe) {
            executable = home / "redirected";
            writeFile(executable,
                      std::string("#!/bin/sh\nexec \"$TARNWICK_UNDER_TEST\" \"$@\" > ") +
                          (output == Output::fullDisk ? "/dev/full" : "\"$HOME/stdout\"") + "\n",
                      0755);
            environment["TARNWICK_UNDER_TEST"] = TARNWICK_CLI_PATH;
        }
        Outcome outcome;
        outcome.result = runTarnwick(executable, {std::move(arguments), home.path(), terminal,
                                                  std::move(environment), std::move(whileRunning)});
        std::ifstream written(file);
        std::stringstream text;
        text << written.rdbuf();
        outcome.file = text.str();
        return outcome;
    }
};

// Types the code the terminal shows at its prompt.
std::function<void(ChildControl&)> typingTheCode() {
    return [typed = false](ChildControl& child) mutable {
        const std::string marker = "authorize the action: ";
        auto at = child.output().find(marker);
        if (typed || at == std::string::npos || child.output().find("Code (", at) == std::string::npos)
            return;
        child.type(child.output().substr(at + marker.size(), 8) + "\n");
        typed = true;
    };
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A time-stamped console line: "[HH:MM:SS] ..." at the start of a line.
bool hasConsoleLine(const std::string& text) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    for (size_t at = 0; at + 11 <= text.size(); at = text.find('\n', at) + 1) {
        const char* s = text.data() + at;
        bool stamped = s[0] == '[' && digit(s[1]) && digit(s[2]) && s[3] == ':' && digit(s[4]) &&
                       digit(s[5]) && s[6] == ':' && digit(s[7]) && digit(s[8]) && s[9] == ']' &&
                       s[10] == ' ';
        if (stamped) return true;
        if (text.find('\n', at) == std::string::npos) break;
    }
    return false;
}

TEST_F(OutputRulesTest, EachOutputGetsOnlyWhatItAskedFor) {
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        ChildTerminal terminal;
        Output output;
        std::map<std::string, std::string> environment;
        bool typeCode;
        std::function<void(const Outcome&)> check;
    } cases[] = {
        {"a pipe gets the inventory; the console goes to standard error",
         {"scan"},
         ChildTerminal::none,
         Output::pipe,
         {},
         false,
         [](const Outcome& o) {
             EXPECT_EQ(o.result.exitCode, 0);
             EXPECT_TRUE(has(o.result.stdoutText, "\nClaude Code  Installed ")) << o.result.stdoutText;
             EXPECT_FALSE(hasConsoleLine(o.result.stdoutText)) << o.result.stdoutText;
             EXPECT_TRUE(hasConsoleLine(o.result.stderrText));
             EXPECT_TRUE(has(o.result.stderrText, "] Scan completed: "));
             EXPECT_FALSE(has(o.result.stdoutText + o.result.stderrText, "\x1b"))
                 << "no escapes off a terminal";
         }},
        {"a pipe gets one JSON document",
         {"--json"},
         ChildTerminal::none,
         Output::pipe,
         {},
         false,
         [](const Outcome& o) {
             EXPECT_EQ(o.result.exitCode, 0);
             auto document = nlohmann::json::parse(o.result.stdoutText);
             EXPECT_EQ(document["schemaVersion"], 2);
             EXPECT_TRUE(document["tarnwickVersion"].is_string());
             EXPECT_TRUE(has(o.result.stderrText, "] Scan completed: "));
         }},
        {"--quiet leaves standard error empty",
         {"app", "list", "--quiet"},
         ChildTerminal::none,
         Output::pipe,
         {},
         false,
         [](const Outcome& o) {
             EXPECT_EQ(o.result.exitCode, 0);
             EXPECT_EQ(o.result.stderrText, "");
             EXPECT_TRUE(has(o.result.stdoutText, "Claude\\ Code\n"))
                 << "one name per line, as xargs reads it";
             EXPECT_FALSE(has(o.result.stdoutText, "NAME")) << o.result.stdoutText;
         }},
        {"a full disk is an error",
         {"scan"},
         ChildTerminal::none,
         Output::fullDisk,
         {},
         false,
         [](const Outcome& o) {
             EXPECT_EQ(o.result.exitCode, 1);
             EXPECT_TRUE(has(o.result.stderrText,
                             "tarnwick: cannot write to standard output: No space left on device"))
                 << o.result.stderrText;
         }},
        {"a full disk fails even --help",
         {"--help"},
         ChildTerminal::none,
         Output::fullDisk,
         {},
         false,
         [](const Outcome& o) { EXPECT_EQ(o.result.exitCode, 1) << o.result.stderrText; }},
        {"> file: the code stays on the terminal, the result goes to the file",
         {"uninstall", "Hermes", "--shield", "off"},
         ChildTerminal::pseudoTerminal,
         Output::file,
         {{"TERM", "xterm"}},
         true,
         [](const Outcome& o) {
             EXPECT_EQ(o.result.exitCode, 0) << o.result.stdoutText;
             EXPECT_TRUE(has(o.result.stdoutText, "Type this code manually to authorize the action: "));
             EXPECT_TRUE(has(o.result.stdoutText, "Uninstall 1 Application?"));
             EXPECT_TRUE(has(o.file, "Uninstallation Completed\n")) << o.file;
             EXPECT_FALSE(has(o.file, "authorize")) << o.file;
             EXPECT_FALSE(has(o.file, "Code (")) << o.file;
             EXPECT_FALSE(hasConsoleLine(o.file)) << "console lines are on the terminal: " << o.file;
             EXPECT_TRUE(hasConsoleLine(o.result.stdoutText));
         }},
        {"a terminal: the status line redraws itself",
         {"uninstall", "Hermes", "--shield", "off", "--yes"},
         ChildTerminal::pseudoTerminal,
         Output::pipe,
         {{"TERM", "xterm"}},
         false,
         [](const Outcome& o) {
             EXPECT_EQ(o.result.exitCode, 0) << o.result.stdoutText;
             EXPECT_TRUE(has(o.result.stdoutText, "\r\x1b[K")) << o.result.stdoutText;
         }},
        {"TERM=dumb: no escapes at all",
         {"uninstall", "Hermes", "--shield", "off", "--yes"},
         ChildTerminal::pseudoTerminal,
         Output::pipe,
         {{"TERM", "dumb"}},
         false,
         [](const Outcome& o) {
             EXPECT_EQ(o.result.exitCode, 0) << o.result.stdoutText;
             EXPECT_TRUE(has(o.result.stdoutText, "Uninstallation Completed")) << o.result.stdoutText;
             EXPECT_FALSE(has(o.result.stdoutText, "\x1b")) << o.result.stdoutText;
         }},
        {"a terminal colours the result",
         {"uninstall", "Hermes", "--shield", "off", "--yes"},
         ChildTerminal::pseudoTerminal,
         Output::pipe,
         {{"TERM", "xterm"}},
         false,
         [](const Outcome& o) {
             EXPECT_TRUE(has(o.result.stdoutText, "\x1b[1;32m")) << o.result.stdoutText;
         }},
        {"NO_COLOR: no colour at a terminal",
         {"uninstall", "Hermes", "--shield", "off", "--yes"},
         ChildTerminal::pseudoTerminal,
         Output::pipe,
         {{"TERM", "xterm"}, {"NO_COLOR", "1"}},
         false,
         [](const Outcome& o) { EXPECT_FALSE(has(o.result.stdoutText, "\x1b[1;")) << o.result.stdoutText; }},
        {"--color=never: no colour at a terminal",
         {"uninstall", "Hermes", "--shield", "off", "--yes", "--color=never"},
         ChildTerminal::pseudoTerminal,
         Output::pipe,
         {{"TERM", "xterm"}},
         false,
         [](const Outcome& o) { EXPECT_FALSE(has(o.result.stdoutText, "\x1b[1;")) << o.result.stdoutText; }},
        {"--color=always: colour in a pipe too",
         {"uninstall", "Hermes", "--shield", "off", "--yes", "--color=always"},
         ChildTerminal::none,
         Output::pipe,
         {},
         false,
         [](const Outcome& o) {
             EXPECT_TRUE(has(o.result.stdoutText, "\x1b[1;32m")) << o.result.stdoutText;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plant();
        removeTree(home / "stdout");
        auto outcome = run(c.arguments, c.terminal, c.output, c.environment,
                           c.typeCode ? typingTheCode() : std::function<void(ChildControl&)>{});
        c.check(outcome);
    }
}

}  // namespace
}  // namespace tarnwick::testing
