// The manual page against the command's own definitions: every command and every option its
// --help lists is described, and groff renders the page without a warning.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "cli/CommandHelp.h"
#include "cli/CommandLineFixture.h"
#include "cli/CommandTable.h"
#include "process/ShellCommandRunner.h"
#include "support/ScratchHome.h"

namespace tarnwick::testing {
namespace {

// How roff source spells a word: every "-" escaped, so that it prints as a hyphen-minus.
std::string roff(const std::string& word) {
    std::string spelled;
    for (char c : word) spelled += c == '-' ? std::string("\\-") : std::string(1, c);
    return spelled;
}

// The text of a page between ".SH NAME" and the next section.
std::string section(const std::string& page, const std::string& name) {
    auto start = page.find(".SH " + name + "\n");
    if (start == std::string::npos) return "";
    auto end = page.find("\n.SH ", start + 1);
    return page.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The table's command words under each command path: "" holds the first words (groups included).
std::map<std::string, std::set<std::string>> commandWordsByParent() {
    std::map<std::string, std::set<std::string>> words;
    for (const auto& row : commandTable()) {
        std::string name(row.name);
        auto split = name.rfind(' ');
        words[split == std::string::npos ? "" : name.substr(0, split)].insert(name.substr(split + 1));
        words[""].insert(name.substr(0, name.find(' ')));
    }
    return words;
}

// The summary a command word has in the table: its row's, or its group's.
std::string tableSummary(const std::string& path) {
    for (const auto& row : commandTable()) {
        if (row.name == path) return std::string(row.summary);
    }
    for (const auto& group : commandGroups()) {
        if (group.name == path) return std::string(group.summary);
    }
    return "";
}

// The description zsh's script gives `child`: in the command list ('scan:...') at the top, else in
// the _tarnwick_verb call of its parent ('list\\:"..."').
std::optional<std::string> zshDescription(const std::string& script, const std::string& parent,
                                          const std::string& child) {
    std::string_view text = script;
    std::string opening = "'" + child + ":";
    char closing = '\'';
    if (!parent.empty()) {
        auto call = text.find("_tarnwick_verb " + parent + " ");
        if (call == std::string_view::npos) return std::nullopt;
        text = text.substr(call, text.find(";;", call) - call);
        opening = "'" + child + "\\:\"";
        closing = '"';
    }
    auto start = text.find(opening);
    if (start == std::string_view::npos) return std::nullopt;
    start += opening.size();
    return std::string(text.substr(start, text.find(closing, start) - start));
}

std::string lowerFirst(std::string text) {
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

// Runs of blanks and line breaks as one space: the help wraps to the terminal.
std::string oneLine(const std::string& text) {
    std::istringstream words(text);
    std::string joined;
    for (std::string word; words >> word;) joined += (joined.empty() ? "" : " ") + word;
    return joined;
}

class ManualPageTest : public CommandLineTest {
protected:
    // What bash's completion function offers for `line`, as a set.
    std::set<std::string> bashCompletions(const std::string& line) {
        std::string program =
            "source \"$1\"; COMP_LINE=$2; COMP_POINT=${#COMP_LINE}; "
            "$(complete -p tarnwick | sed -E 's/.*-F ([^ ]+).*/\\1/') tarnwick; "
            "printf '%s\\n' \"${COMPREPLY[@]}\"";
        auto result =
            ShellCommandRunner().run("/usr/bin/env",
                                     {"HOME=" + home.path(), "bash", "--norc", "--noprofile", "-c", program,
                                      "bash", TARNWICK_COMPLETIONS_DIR "/tarnwick.bash", line},
                                     60);
        EXPECT_TRUE(result.succeeded()) << result.diagnostic();
        std::set<std::string> offered;
        std::istringstream lines(result.stdoutText);
        for (std::string word; std::getline(lines, word);) {
            if (!word.empty()) offered.insert(word);
        }
        return offered;
    }
    // What fish offers for `line`: word and description; none without fish.
    std::optional<std::map<std::string, std::string>> fishCompletions(const std::string& line) {
        if (access("/usr/bin/fish", X_OK) != 0) return std::nullopt;
        auto result = ShellCommandRunner().run(
            "/usr/bin/env",
            {"HOME=" + home.path(), "/usr/bin/fish", "--no-config", "-c",
             "source " TARNWICK_COMPLETIONS_DIR "/tarnwick.fish; complete -C '" + line + "'"},
            60);
        EXPECT_TRUE(result.succeeded()) << result.diagnostic();
        std::map<std::string, std::string> offered;
        std::istringstream lines(result.stdoutText);
        for (std::string entry; std::getline(lines, entry);) {
            auto tab = entry.find('\t');
            offered[entry.substr(0, tab)] = tab == std::string::npos ? "" : entry.substr(tab + 1);
        }
        return offered;
    }
    std::vector<CommandHelp> helps() {
        return commandHelps(
            [this](std::vector<std::string> arguments) { return tarnwick(std::move(arguments)); });
    }
};

TEST_F(ManualPageTest, DescribesEveryCommandAndOptionOfTheHelp) {
    const std::string page = fileText(TARNWICK_MANUAL_PAGE);
    ASSERT_FALSE(page.empty()) << TARNWICK_MANUAL_PAGE;
    const std::string commands = section(page, "COMMANDS"), options = section(page, "OPTIONS");
    auto all = helps();
    ASSERT_GE(all.size(), 15u) << "tarnwick, its seven commands and their own";
    for (const auto& help : all) {
        SCOPED_TRACE(help.path.empty() ? "tarnwick" : help.path);
        EXPECT_EQ(help.usage.rfind("Usage: tarnwick", 0), 0u)
            << "the usage names tarnwick, not a path: " << help.usage;
        // A command with commands of its own is described through them.
        if (!help.path.empty() && help.subcommands.empty()) {
            EXPECT_NE(commands.find(roff(help.path)), std::string::npos) << "COMMANDS lacks " << help.path;
        }
        for (const auto& option : help.options) {
            EXPECT_NE(options.find(roff(option)), std::string::npos) << "OPTIONS lacks " << option;
        }
    }
    for (const char* heading :
         {"SYNOPSIS", "DESCRIPTION", "EXIT STATUS", "ENVIRONMENT", "FILES", "EXAMPLES"}) {
        EXPECT_FALSE(section(page, heading).empty()) << heading;
    }
    for (const char* status : {"\n.B 0\n", "\n.B 1\n", "\n.B 2\n", "\n.B 3\n", "130"}) {
        EXPECT_NE(section(page, "EXIT STATUS").find(status), std::string::npos) << status;
    }
}

TEST_F(ManualPageTest, RendersWithoutWarnings) {
    ShellCommandRunner runner;
    for (const std::string page : {TARNWICK_MANUAL_PAGE, TARNWICK_MANUAL_PAGE_GUI}) {
        if (page.empty()) continue;
        auto rendered =
            runner.run("/usr/bin/env", {"LC_ALL=C.UTF-8", "groff", "-man", "-Tutf8", "-ww", "-z", page}, 60);
        if (rendered.launchError || rendered.exitCode == 127) GTEST_SKIP() << "groff is not installed";
        EXPECT_TRUE(rendered.succeeded()) << page << ": " << rendered.diagnostic();
        EXPECT_EQ(rendered.stderrText, "") << page;
    }
}

// Each row of the table is a command of --help with its summary and example, a command of the
// manual page, and a command word each shell completes, under the same parent and no other.
TEST_F(ManualPageTest, EveryRowOfTheCommandTableIsInTheHelpThePageAndTheCompletions) {
    const auto words = commandWordsByParent();
    const std::string page = section(fileText(TARNWICK_MANUAL_PAGE), "COMMANDS");
    for (const auto& row : commandTable()) {
        std::string name(row.name);
        SCOPED_TRACE(name);
        std::vector<std::string> arguments;
        std::istringstream split(name);
        for (std::string word; split >> word;) arguments.push_back(word);
        arguments.push_back("--help");
        auto help = tarnwick(arguments);
        ASSERT_EQ(help.exitCode, 0) << help.stderrText;
        EXPECT_NE(help.stdoutText.find("Usage: tarnwick " + name), std::string::npos) << help.stdoutText;
        EXPECT_NE(oneLine(help.stdoutText).find(oneLine(std::string(row.summary))), std::string::npos);
        EXPECT_NE(help.stdoutText.find("Example: " + std::string(row.example)), std::string::npos);
        EXPECT_NE(page.find(roff(name)), std::string::npos) << "COMMANDS lacks " << name;
    }
    EXPECT_NE(page.find(".BI \"help \""), std::string::npos) << "COMMANDS lacks help";

    const std::string zsh = fileText(TARNWICK_COMPLETIONS_DIR "/_tarnwick");
    for (const auto& [parent, children] : words) {
        SCOPED_TRACE("under '" + parent + "'");
        std::vector<std::string> arguments;
        if (!parent.empty()) arguments.push_back(parent);
        arguments.push_back("--help");
        auto listed = sectionWords(tarnwick(arguments).stdoutText, "Subcommands:");
        EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), children) << "--help";

        // Bash and fish as they run; zsh's lists read from its script.
        EXPECT_EQ(bashCompletions("tarnwick " + parent + (parent.empty() ? "" : " ")), children) << "bash";
        auto fish = fishCompletions("tarnwick " + parent + (parent.empty() ? "" : " "));
        if (fish) {
            std::set<std::string> offered;
            for (const auto& [word, description] : *fish) {
                offered.insert(word);
                std::string path = parent.empty() ? word : parent + " " + word;
                EXPECT_EQ(tableSummary(path).rfind(description, 0), 0u)
                    << "fish describes " << path << " as '" << description << "'";
            }
            EXPECT_EQ(offered, children) << "fish";
        }
        for (const auto& child : children) {
            std::string path = parent.empty() ? child : parent + " " + child;
            auto described = zshDescription(zsh, parent, child);
            ASSERT_TRUE(described) << "zsh lacks " << path;
            EXPECT_EQ(lowerFirst(tableSummary(path)).rfind(lowerFirst(*described), 0), 0u)
                << "zsh describes " << path << " as '" << *described << "'";
        }
    }
}

// The completions offer what the command takes: every command word and option, spelled as each
// shell's script names it.
TEST_F(ManualPageTest, CompletionsKnowEveryCommandAndOption) {
    const struct {
        const char* shell;
        std::string file;
        std::function<std::string(const std::string&)> spelled;
    } scripts[] = {
        {"bash", TARNWICK_COMPLETIONS_DIR "/tarnwick.bash", [](const std::string& o) { return o; }},
        {"zsh", TARNWICK_COMPLETIONS_DIR "/_tarnwick", [](const std::string& o) { return o; }},
        {"fish", TARNWICK_COMPLETIONS_DIR "/tarnwick.fish",
         [](const std::string& o) {
             return o.rfind("--", 0) == 0 ? "-l " + o.substr(2) : "-s " + o.substr(1);
         }},
    };
    auto all = helps();
    for (const auto& script : scripts) {
        SCOPED_TRACE(script.shell);
        const std::string text = fileText(script.file);
        ASSERT_FALSE(text.empty()) << script.file;
        for (const auto& help : all) {
            if (!help.path.empty()) {
                std::string word = help.path.substr(help.path.rfind(' ') + 1);
                EXPECT_NE(text.find(word), std::string::npos) << "no command " << help.path;
            }
            for (const auto& option : help.options) {
                EXPECT_NE(text.find(script.spelled(option)), std::string::npos)
                    << "no option " << option << " of '" << help.path << "'";
            }
        }
    }
}

}  // namespace
}  // namespace tarnwick::testing
