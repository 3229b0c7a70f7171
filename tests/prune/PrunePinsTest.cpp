#include "prune/PrunePins.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/ScratchHome.h"
#include "support/TreeSnapshot.h"

namespace tarnwick {
namespace {

using testing::fileText;
using testing::ScratchDirectory;
using testing::writeFile;

std::vector<std::string> patterns(const std::string& path) {
    auto read = readPins(path);
    if (auto* error = std::get_if<std::string>(&read)) {
        ADD_FAILURE() << *error;
        return {};
    }
    return std::get<PinsFile>(read).patterns;
}

TEST(PrunePinsTest, ReadsNamesAndPatternsSkippingCommentsAndBlankLines) {
    ScratchDirectory scratch("pins");
    EXPECT_TRUE(patterns(scratch / "none/keep").empty()) << "no file pins nothing";
    writeFile(scratch / "keep", "# models I need\n  llama3 \n\norg/*\n\t# indented comment\nqwen:7b");
    EXPECT_EQ(patterns(scratch / "keep"), (std::vector<std::string>{"llama3", "org/*", "qwen:7b"}));
    // A byte-order mark is no part of the first name.
    writeFile(scratch / "bom/keep", "\xEF\xBB\xBFllama3\nqwen\n");
    EXPECT_EQ(patterns(scratch / "bom/keep"), (std::vector<std::string>{"llama3", "qwen"}));
}

TEST(PrunePinsTest, AFileThatCannotBeReadOrUnderstoodIsAnError) {
    ScratchDirectory scratch("pins-bad");
    const struct {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* said;
    } cases[] = {
        {"an unclosed bracket", [](const std::string& p) { writeFile(p, "ok\nllama[3\n"); },
         "line 2 has an unclosed '['"},
        {"a control character", [](const std::string& p) { writeFile(p, std::string("a\x01b\n")); },
         "control character"},
        {"a name not in UTF-8", [](const std::string& p) { writeFile(p, "ok\ncaf\xE9-7b\n"); },
         "line 2 is not UTF-8"},
        {"a folder in its place", [](const std::string& p) { testing::makeDirectories(p); },
         "cannot be read"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = scratch / (std::to_string(++n) + "/keep");
        c.make(path);
        auto read = readPins(path);
        ASSERT_TRUE(std::holds_alternative<std::string>(read));
        EXPECT_NE(std::get<std::string>(read).find(c.said), std::string::npos) << std::get<std::string>(read);
        // Nor is such a file edited.
        EXPECT_TRUE(addPin(path, "x").has_value());
    }
    if (geteuid() != 0) {
        std::string path = scratch / "unreadable";
        writeFile(path, "llama3\n", 0000);
        EXPECT_TRUE(std::holds_alternative<std::string>(readPins(path)));
    }
}

TEST(PrunePinsTest, PinAndUnpinEditTheFileWholeAndKeepItsComments) {
    ScratchDirectory scratch("pins-edit");
    const std::string path = scratch / "config/tarnwick/keep";
    EXPECT_EQ(addPin(path, "llama3"), std::nullopt);
    EXPECT_EQ(fileText(path), "llama3\n");
    writeFile(path, "# mine\nllama3\n");
    EXPECT_EQ(addPin(path, "org/*"), std::nullopt);
    EXPECT_EQ(addPin(path, "org/*"), std::nullopt);
    EXPECT_EQ(fileText(path), "# mine\nllama3\norg/*\n");
    EXPECT_EQ(removePin(path, "llama3"), std::nullopt);
    EXPECT_EQ(fileText(path), "# mine\norg/*\n");
    EXPECT_EQ(removePin(path, "llama3"), std::optional<std::string>("'llama3' is not pinned"));
    EXPECT_TRUE(addPin(path, "# not a name").has_value());
    // Written to a file of its own and renamed over the old one: nothing else is left.
    EXPECT_EQ(testing::treeSnapshot(scratch / "config/tarnwick"), (std::set<std::string>{"keep"}));
}

}  // namespace
}  // namespace tarnwick
