#include "trash/TrashInfo.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <variant>

#include "platform/UserLocations.h"
#include "support/ScratchHome.h"
#include "support/TreeSnapshot.h"
#include "trash/TrashBin.h"

namespace tarnwick {
namespace {

using testing::ScratchDirectory;
using testing::writeFile;

TEST(TrashInfo, OddNamesSurviveEncodingAndParsing) {
    struct Row {
        const char* name;
        std::string path;
        std::string encoded;
    };
    const Row rows[] = {
        {"plain", "/home/u/notes.txt", "/home/u/notes.txt"},
        {"space and percent", "/home/u/a b%c", "/home/u/a%20b%25c"},
        {"line feed", "/home/u/two\nlines", "/home/u/two%0Alines"},
        {"equals, hash and brackets", "/h/[x]=#1", "/h/%5Bx%5D%3D%231"},
        {"UTF-8", "/h/caf\xc3\xa9", "/h/caf%C3%A9"},
        {"bytes that are not UTF-8", std::string("/h/\xff\xfe") + '\x01', "/h/%FF%FE%01"},
        {"unreserved punctuation", "/h/a-b_c.d~e", "/h/a-b_c.d~e"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(percentEncodedPath(row.path), row.encoded) << row.name;
        std::string text = trashInfoText({row.path, "2026-12-19T10:20:30"});
        EXPECT_EQ(text, "[Trash Info]\nPath=" + row.encoded + "\nDeletionDate=2026-12-19T10:20:30\n")
            << row.name;
        auto parsed = parseTrashInfo(text);
        ASSERT_TRUE(parsed) << row.name;
        EXPECT_EQ(parsed->path, row.path) << row.name;
        EXPECT_EQ(parsed->deletionDate, "2026-12-19T10:20:30") << row.name;
    }
}

TEST(TrashInfo, ParsingTakesTheFirstTrashInfoGroupOnly) {
    struct Row {
        const char* name;
        const char* text;
        std::optional<TrashInfo> expected;
    };
    const Row rows[] = {
        {"written by another program, lower-case hex and CRLF",
         "[Trash Info]\r\nPath=/a/%c3%a9\r\nDeletionDate=2020-01-02T03:04:05\r\n",
         TrashInfo{"/a/\xc3\xa9", "2020-01-02T03:04:05"}},
        {"other groups and keys ignored", "[Other]\nPath=/wrong\n[Trash Info]\nX=1\nPath=/right\n",
         TrashInfo{"/right", ""}},
        {"relative path of a mount's trash", "[Trash Info]\nPath=data/x\n", TrashInfo{"data/x", ""}},
        {"no group", "Path=/a\n", std::nullopt},
        {"no path", "[Trash Info]\nDeletionDate=2020-01-02T03:04:05\n", std::nullopt},
        {"broken escape", "[Trash Info]\nPath=/a%2\n", std::nullopt},
        {"escape that is not hex", "[Trash Info]\nPath=/a%zz\n", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& row : rows) EXPECT_EQ(parseTrashInfo(row.text), row.expected) << row.name;
}

TEST(TrashInfo, DeletionDateIsLocalTimeAndReadsBack) {
    std::time_t now = 1766140000;
    std::string date = trashDeletionDate(now);
    ASSERT_EQ(date.size(), 19u);
    EXPECT_EQ(date[10], 'T');
    EXPECT_EQ(parsedDeletionDate(date), now);
    EXPECT_FALSE(parsedDeletionDate("2020-01-02 03:04:05x"));
    EXPECT_FALSE(parsedDeletionDate("yesterday"));
}

TEST(TrashBin, ReservingChoosesAFreeNameWithExclusiveCreation) {
    ScratchDirectory dir("bin");
    auto locations = UserLocations::fromEnvironment({}, dir.path());
    auto opened = TrashBin::home(locations);
    ASSERT_TRUE(std::holds_alternative<TrashBin>(opened)) << std::get<std::string>(opened);
    auto& bin = std::get<TrashBin>(opened);
    EXPECT_EQ(bin.location(), dir / ".local/share/Trash");
    // An entry someone else left without its info file keeps its name.
    writeFile(dir / ".local/share/Trash/files/report.txt.3", "orphan");

    std::vector<std::string> names;
    for (int i = 0; i < 4; ++i) {
        std::string name;
        ASSERT_FALSE(bin.reserve("report.txt", {"/x/report.txt", "2026-12-19T00:00:00"}, name));
        names.push_back(name);
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"report.txt", "report.txt.2", "report.txt.4", "report.txt.5"}));
    EXPECT_FALSE(testing::exists(dir / ".local/share/Trash/info/report.txt.3.trashinfo"));
    struct stat info;
    ASSERT_EQ(stat((dir / ".local/share/Trash/info/report.txt.trashinfo").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    auto parsed = bin.readInfo("report.txt.2");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->path, "/x/report.txt");

    bin.discard("report.txt");
    EXPECT_FALSE(testing::exists(dir / ".local/share/Trash/info/report.txt.trashinfo"));
}

TEST(TrashBin, DirectorySizesHoldOneLinePerFolderEntry) {
    ScratchDirectory dir("bin");
    auto opened = TrashBin::home(UserLocations::fromEnvironment({}, dir.path()));
    auto& bin = std::get<TrashBin>(opened);
    std::string a, b;
    ASSERT_FALSE(bin.reserve("a b", {"/x/a b", "2026-12-19T00:00:00"}, a));
    ASSERT_FALSE(bin.reserve("c", {"/x/c", "2026-12-19T00:00:00"}, b));
    bin.recordDirectorySize(a, 150);
    bin.recordDirectorySize(b, 200);
    std::ifstream file(dir / ".local/share/Trash/directorysizes");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    struct stat info;
    ASSERT_EQ(stat((dir / ".local/share/Trash/info/a b.trashinfo").c_str(), &info), 0);
    EXPECT_NE(text.find("200 "), std::string::npos);
    EXPECT_NE(text.find("150 " + std::to_string(info.st_mtime) + " a%20b\n"), std::string::npos) << text;
    bin.forgetDirectorySizes({b});
    std::ifstream again(dir / ".local/share/Trash/directorysizes");
    std::string after((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    EXPECT_EQ(after.find(" c\n"), std::string::npos) << after;
    EXPECT_NE(after.find(" a%20b\n"), std::string::npos) << after;
}

TEST(TrashBin, MountTopFolderIsTheHighestFolderOnTheSameMount) {
    ScratchDirectory dir("top");
    writeFile(dir / "a/b/c");
    std::string top = TrashBin::mountTopFolder(dir / "a/b");
    EXPECT_TRUE(dir.path().compare(0, top.size(), top) == 0) << top;
}

}  // namespace
}  // namespace tarnwick
