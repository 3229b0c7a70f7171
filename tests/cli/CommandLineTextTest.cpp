// The command line's small text rules: the nearest command for a typo, Docker's sizes in bytes,
// the list tables, the help's width and wrapping.
#include <gtest/gtest.h>

#include "cli/CommandTable.h"
#include "cli/HelpText.h"
#include "cli/NearestName.h"
#include "cli/TerminalStyle.h"
#include "cli/TextTable.h"
#include "docker/DockerSizeText.h"

namespace tarnwick {
namespace {

TEST(NearestName, SuggestsOnlyALikelyTypo) {
    const std::vector<std::string> commands = {"scan",      "uninstall", "app",           "model",
                                               "container", "image",     "self-uninstall"};
    const struct {
        const char* typed;
        std::optional<std::string> suggested;
    } cases[] = {
        {"scna", "scan"},           // swapped neighbours
        {"Scan", "scan"},           // case
        {"unistall", "uninstall"},  // a letter missing
        {"modle", "model"},
        {"containr", "container"},
        {"self", "self-uninstall"},  // the only command it begins
        {"frobnicate", std::nullopt},
        {"x", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(nearestName(c.typed, commands), c.suggested) << c.typed;
    EXPECT_EQ(nearestName("rn", {"rm", "ls"}), "rm");
    EXPECT_EQ(nearestName("lisp", {"list", "lisa"}), std::nullopt) << "a tie suggests nothing";
}

TEST(TerminalStyle, ColourAsTheColorOptionSays) {
    const int notATerminal = -1;
    setColourChoice(ColourChoice::always);
    EXPECT_TRUE(colourAllowed(notATerminal)) << "always colours a pipe too, as rg and fd do";
    setColourChoice(ColourChoice::never);
    EXPECT_FALSE(colourAllowed(notATerminal));
    setColourChoice(ColourChoice::automatic);
    EXPECT_FALSE(colourAllowed(notATerminal)) << "auto colours only a terminal";
}

TEST(DockerSize, DecimalAndBinaryUnits) {
    const struct {
        const char* text;
        std::optional<int64_t> bytes;
    } cases[] = {
        {"0B", 0},
        {"512B", 512},
        {"1.23kB", 1230},
        {"72.8MB", 72800000},
        {"192MB", 192000000},
        {"4.66GB", 4660000000},
        {"1.5TB", 1500000000000},
        {"1KiB", 1024},
        {"2.5MiB", 2621440},
        {"1 GB", 1000000000},
        {"", std::nullopt},
        {"MB", std::nullopt},
        {"12XB", std::nullopt},
        {"-1MB", std::nullopt},
        {"1e30PB", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(dockerSizeBytes(c.text), c.bytes) << c.text;
}

TEST(TextTable, ColumnsPaddedToTheWidestCell) {
    EXPECT_EQ(textTable({"NAME", "SIZE"}, {{"llama3:latest", "4.66 GB"}, {"qwen", "1 GB"}}),
              "NAME           SIZE\n"
              "llama3:latest  4.66 GB\n"
              "qwen           1 GB\n");
    EXPECT_EQ(textTable({"NAME", "STATUS"}, {}), "NAME  STATUS\n") << "headings alone for an empty list";
    EXPECT_EQ(textTable({"A", "B"}, {{"\xc3\xa9t\xc3\xa9", "x"}}), "A    B\n\xc3\xa9t\xc3\xa9  x\n")
        << "a UTF-8 sequence is one column";
    EXPECT_EQ(textTable({"A", "B", "C"}, {{"a", "", ""}}), "A  B  C\na\n") << "no trailing blanks";
}

TEST(HelpText, WidthFromColumnsElseTheTerminalAtMostAHundred) {
    const struct {
        std::optional<std::string> columns;
        std::optional<int> terminal;
        int expected;
    } cases[] = {
        {std::nullopt, std::nullopt, 80},
        {"60", std::nullopt, 60},
        {"60", 120, 60},
        {"200", std::nullopt, 100},
        {std::nullopt, 72, 72},
        {std::nullopt, 300, 100},
        {"abc", 72, 72},
        {"0", 72, 72},
        {"-5", std::nullopt, 80},
        {"60x", std::nullopt, 80},
        {"10", std::nullopt, 40},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(helpColumns(c.columns, c.terminal), c.expected) << c.columns.value_or("(unset)");
    }
}

TEST(HelpText, LongLinesBreakUnderTheirDescription) {
    EXPECT_EQ(wrapHelp("  --trash     Move what goes to the Trash instead\nUsage: x\n", 31),
              "  --trash     Move what goes to\n"
              "              the Trash instead\n"
              "Usage: x\n");
    EXPECT_EQ(wrapHelp("Exit status: 0 complete, 3 data remains\n", 20),
              "Exit status: 0\ncomplete, 3 data\nremains\n");
    EXPECT_EQ(wrapHelp("  a-very-long-option-name-alone\n", 10), "  a-very-long-option-name-alone\n")
        << "a word longer than the line stays whole";
    EXPECT_EQ(wrapHelp("short\n", 40), "short\n");
}

// The dispatch runs each command's row: every command has one, with a handler.
TEST(CommandTable, EveryCommandHasOneRowWithAHandler) {
    for (int at = 0; at <= static_cast<int>(Command::reclaimClean); ++at) {
        auto command = static_cast<Command>(at);
        int rows = 0;
        for (const auto& row : commandTable()) rows += row.command == command ? 1 : 0;
        EXPECT_EQ(rows, 1) << at;
        EXPECT_EQ(commandRow(command).command, command) << at;
        EXPECT_NE(commandRow(command).handler, nullptr) << at;
    }
}

}  // namespace
}  // namespace tarnwick
