#include "platform/PathText.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(Text, Utf8Validation) {
    const struct {
        const char* name;
        std::string bytes;
        bool valid;
    } cases[] = {
        {"empty", "", true},
        {"ascii", "hello", true},
        {"two, three and four byte forms", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},
        {"lone continuation byte", "\x80", false},
        {"overlong slash", "\xC0\xAF", false},
        {"overlong three byte", "\xE0\x80\xAF", false},
        {"surrogate half", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"truncated sequence", "\xE2\x82", false},
        {"0xFF", "\xFF", false},
        {"embedded NUL is valid", std::string("a\0b", 3), true},
    };
    for (const auto& c : cases) EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.name;
}

TEST(Text, TrimWhitespace) {
    EXPECT_EQ(trimWhitespace(" \t\n word \r\n"), "word");
    EXPECT_EQ(trimWhitespace("\n\n"), "");
    EXPECT_EQ(trimWhitespace("a b"), "a b");
}

}  // namespace
}  // namespace tarnwick

namespace tarnwick {
namespace {

TEST(PathText, FolderPartsAndContainment) {
    EXPECT_EQ(parentOf("/a/b"), "/a");
    EXPECT_EQ(parentOf("/a"), "/");
    EXPECT_EQ(parentOf("name"), ".");
    EXPECT_EQ(lastComponent("/a/b"), "b");
    EXPECT_EQ(lastComponent("b"), "b");
    struct Case {
        const char* path;
        const char* folder;
        bool inside;
    };
    const Case cases[] = {
        {"/a/b", "/a", true},  {"/a", "/a", true}, {"/ab", "/a", false},
        {"/a", "/a/b", false}, {"/x", "/", true},  {"x", "/", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isSameOrInside(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
}

TEST(PathText, BelowNeedsAComponentAfterTheFolder) {
    struct Case {
        const char* path;
        const char* folder;
        bool below;
    };
    const Case cases[] = {
        {"/a/b", "/a", true}, {"/a", "/a", false}, {"/a/", "/a", false}, {"/ab", "/a", false},
        {"/x", "/", true},    {"/", "/", false},   {"x", "/", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isBelow(c.path, c.folder), c.below) << c.path << " below " << c.folder;
}

TEST(Text, LinesAsTheyAreAndTrimmed) {
    EXPECT_EQ(splitLines("a\n\n b \nlast"), (std::vector<std::string>{"a", "", " b ", "last"}));
    EXPECT_EQ(splitLines("a\n"), std::vector<std::string>{"a"});
    EXPECT_EQ(nonemptyLines("a\n\n b \r\n"), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(endsWith("model.gguf", ".gguf"));
    EXPECT_FALSE(endsWith("gguf", ".gguf"));
}

}  // namespace
}  // namespace tarnwick
