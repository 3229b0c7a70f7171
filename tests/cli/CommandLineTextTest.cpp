// The command line's small text rules: the nearest command for a typo, Docker's sizes in bytes,
// the list tables.
#include <gtest/gtest.h>

#include "cli/DockerSize.h"
#include "cli/NearestName.h"
#include "cli/TextTable.h"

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

}  // namespace
}  // namespace tarnwick
