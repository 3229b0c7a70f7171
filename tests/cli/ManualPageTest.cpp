// The manual page against the command's own definitions: every command and every option its
// --help lists is described, and groff renders the page without a warning.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "cli/CommandHelp.h"
#include "cli/CommandLineFixture.h"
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

class ManualPageTest : public CommandLineTest {
protected:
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
