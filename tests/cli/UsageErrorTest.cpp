// Usage errors as other command-line tools give them: one line that begins "tarnwick:", names the
// nearest option or command, then the --help to read; exit 2. And the help: "help COMMAND", and
// text as wide as the terminal, at most 100 columns.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/CommandLineFixture.h"

namespace tarnwick::testing {
namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> found;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) found.push_back(line);
    return found;
}

size_t widest(const std::string& text) {
    size_t width = 0;
    for (const auto& line : lines(text)) width = std::max(width, line.size());
    return width;
}

// Every word in its order, whatever the line breaks.
std::string words(const std::string& text) {
    std::istringstream stream(text);
    std::string joined;
    for (std::string word; stream >> word;) joined += word + " ";
    return joined;
}

class UsageErrorTest : public CommandLineTest {
protected:
    CommandResult withColumns(std::vector<std::string> arguments, const std::string& columns) {
        arguments.insert(arguments.end(), {"--root", root});
        return runTarnwick(
            TARNWICK_CLI_PATH,
            {std::move(arguments), home.path(), ChildTerminal::none, {{"COLUMNS", columns}}, {}});
    }
};

TEST_F(UsageErrorTest, BadCommandLinesSayWhatWasMeantAndExit2) {
    const struct {
        std::vector<std::string> arguments;
        std::string firstLine;
        std::string helpLine;
    } cases[] = {
        {{"--jsn"}, "tarnwick: unknown option '--jsn'; did you mean '--json'?", "tarnwick --help"},
        {{"scan", "--jsn"},
         "tarnwick: unknown option '--jsn' for 'tarnwick scan'; did you mean '--json'?",
         "tarnwick scan --help"},
        {{"uninstall", "Hermes", "--shild", "off"},
         "tarnwick: unknown option '--shild' for 'tarnwick uninstall'; did you mean '--shield'?",
         "tarnwick uninstall --help"},
        {{"model", "delete", "llama3", "--dryrun"},
         "tarnwick: unknown option '--dryrun' for 'tarnwick model delete'; did you mean '--dry-run'?",
         "tarnwick model delete --help"},
        {{"trash", "empty", "--olderthan=3"},
         "tarnwick: unknown option '--olderthan' for 'tarnwick trash empty'; did you mean '--older-than'?",
         "tarnwick trash empty --help"},
        {{"model", "list", "--frobnicate"},
         "tarnwick: unknown option '--frobnicate' for 'tarnwick model list'",
         "tarnwick model list --help"},
        {{"trash", "empty", "--older-than", "abc"},
         "tarnwick: --older-than: expected a number of days, got 'abc'",
         "tarnwick trash empty --help"},
        {{"trash", "empty", "--older-than", "1e400"},
         "tarnwick: --older-than: expected a number of days, got '1e400'",
         "tarnwick trash empty --help"},
        {{"scna"}, "tarnwick: 'scna' is not a tarnwick command; did you mean 'scan'?", "tarnwick --help"},
        {{"model", "lsit"},
         "tarnwick: 'lsit' is not a tarnwick model command; did you mean 'list'?",
         "tarnwick model --help"},
        {{"help", "frob"},
         "tarnwick: 'frob' is not a tarnwick command; the commands are: scan, uninstall, app, model, "
         "container, "
         "image, self-uninstall, trash, restore, reclaim, prune, pin, unpin",
         "tarnwick --help"},
        {{"model"}, "tarnwick: 'tarnwick model' needs a command: list, delete", "tarnwick model --help"},
        {{"uninstall"}, "tarnwick: NAME is required", "tarnwick uninstall --help"},
        {{"scan", "extra"},
         "tarnwick: unexpected argument for 'tarnwick scan': extra",
         "tarnwick scan --help"},
    };
    for (const auto& c : cases) {
        auto result = tarnwick(c.arguments);
        SCOPED_TRACE(c.firstLine);
        EXPECT_EQ(result.exitCode, 2);
        auto said = lines(result.stderrText);
        ASSERT_EQ(said.size(), 2u) << result.stderrText;
        EXPECT_EQ(said[0], c.firstLine);
        EXPECT_EQ(said[1], "Try '" + c.helpLine + "' for more information.");
        EXPECT_EQ(result.stdoutText, "");
    }
}

TEST_F(UsageErrorTest, HelpWordShowsTheHelpOfTheCommandItNames) {
    auto top = tarnwick({"--help"});
    auto help = tarnwick({"help"});
    ASSERT_EQ(help.exitCode, 0) << help.stderrText;
    EXPECT_EQ(help.stdoutText, top.stdoutText);
    EXPECT_NE(top.stdoutText.find("tarnwick help COMMAND"), std::string::npos) << top.stdoutText;

    auto uninstall = tarnwick({"help", "uninstall"});
    ASSERT_EQ(uninstall.exitCode, 0) << uninstall.stderrText;
    EXPECT_EQ(uninstall.stdoutText, tarnwick({"uninstall", "--help"}).stdoutText);
    EXPECT_EQ(uninstall.stdoutText.rfind("Uninstall detected applications\nUsage: tarnwick uninstall", 0), 0u)
        << uninstall.stdoutText;
    auto nested = tarnwick({"help", "model", "delete"});
    ASSERT_EQ(nested.exitCode, 0);
    EXPECT_NE(nested.stdoutText.find("Usage: tarnwick model delete"), std::string::npos);
}

TEST_F(UsageErrorTest, HelpWrapsAtTheTerminalWidthUpToAHundredColumns) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, {"uninstall", "--help"}}) {
        SCOPED_TRACE(arguments.front());
        auto narrow = withColumns(arguments, "60");
        auto wide = withColumns(arguments, "200");
        ASSERT_EQ(narrow.exitCode, 0) << narrow.stderrText;
        ASSERT_EQ(wide.exitCode, 0) << wide.stderrText;
        EXPECT_LE(widest(narrow.stdoutText), 60u) << narrow.stdoutText;
        EXPECT_LE(widest(wide.stdoutText), 100u) << wide.stdoutText;
        EXPECT_GT(widest(wide.stdoutText), 80u) << "as wide as allowed, not the 80 of no terminal";
        EXPECT_EQ(words(narrow.stdoutText), words(wide.stdoutText)) << "wrapping loses no word";
    }
    // A wrapped option continues under its description, where the next entry's name would not.
    auto narrow = lines(withColumns({"uninstall", "--help"}, "60").stdoutText);
    for (size_t at = 0; at + 1 < narrow.size(); ++at) {
        if (narrow[at].rfind("  --trash", 0) != 0) continue;
        auto column = narrow[at].find("Move");
        ASSERT_NE(column, std::string::npos);
        EXPECT_EQ(narrow[at + 1].find_first_not_of(' '), column) << narrow[at + 1];
    }
}

}  // namespace
}  // namespace tarnwick::testing
