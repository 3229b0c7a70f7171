// The journal read back as input: wrongly typed values, cut records, forged entries.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "deletion/SafeDeletionEngine.h"
#include "support/ScratchHome.h"
#include "support/TreeSnapshot.h"
#include "trash/JournalRecord.h"
#include "trash/TrashInfo.h"
#include "trash/TrashRestore.h"
#include "trash/TrashTestSupport.h"

namespace tarnwick {
namespace {

using nlohmann::json;
using testing::exists;
using testing::noLog;
using testing::ScratchDirectory;
using testing::TrashHome;
using testing::writeFile;

// A record as an older version wrote it: one document.
json legacyRecord(int number) {
    return {{"operation", number},
            {"date", "2026-01-01T00:00:00"},
            {"description", "x"},
            {"finished", true},
            {"entries", json::array({{{"original", "/a"},
                                      {"trash", "/t"},
                                      {"topdir", ""},
                                      {"name", "a"},
                                      {"size", 1},
                                      {"mirrored", false},
                                      {"state", "moved"}}})}};
}

TEST(TrashJournal, AWronglyTypedValueSkipsItsRecordOnlyAndSaysSoOnce) {
    struct Case {
        const char* name;
        const char* key;  // in the entry when `inEntry`
        bool inEntry;
        json value;
    };
    const Case cases[] = {
        {"date a number", "date", false, 7},
        {"finished text", "finished", false, "yes"},
        {"size text", "size", true, "big"},
        {"mirrored a number", "mirrored", true, 1},
        {"state a number", "state", true, 2},
        {"operation text", "operation", false, "1"},
        {"description a number", "description", false, 3},
        {"entries an object", "entries", false, json::object()},
        {"original a number", "original", true, 5},
        {"trash null", "trash", true, nullptr},
        {"name a list", "name", true, json::array()},
        {"size below zero", "size", true, -1},
        {"state unknown", "state", true, "gone"},
        {"topdir true", "topdir", true, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ScratchDirectory dir("journal");
        TrashJournal journal(dir.path());
        json bad = legacyRecord(1);
        (row.inEntry ? bad["entries"][0] : bad)[row.key] = row.value;
        writeFile(dir / "1.json", bad.dump(2) + "\n");
        writeFile(dir / "2.json", legacyRecord(2).dump(2) + "\n");
        JournalContents contents = journal.read();
        ASSERT_EQ(contents.operations.size(), 1u);
        EXPECT_EQ(contents.operations[0].number, 2);
        ASSERT_EQ(contents.problems().size(), 1u);
        const std::string problem = contents.problems()[0];
        EXPECT_EQ(problem.rfind("journal record 1 cannot be read: ", 0), 0u) << problem;
        EXPECT_NE(problem.find("; its entries are left in the Trash"), std::string::npos) << problem;
        EXPECT_NO_FATAL_FAILURE(journal.recover());
    }
}

TEST(TrashJournal, ACutRecordKeepsTheEntriesReadBeforeTheCut) {
    ScratchDirectory dir("journal");
    TrashJournal journal(dir.path());
    json record = legacyRecord(1);
    record["entries"].push_back(record["entries"][0]);
    record["entries"][1]["original"] = "/b";
    std::string text = record.dump(2);
    writeFile(dir / "1.json", text.substr(0, text.rfind("/b")));
    JournalContents contents = journal.read();
    EXPECT_TRUE(contents.operations.empty());
    ASSERT_EQ(contents.unreadable.size(), 1u);
    ASSERT_EQ(contents.unreadable[0].entries.size(), 1u);
    EXPECT_EQ(contents.unreadable[0].entries[0].original, "/a");

    // The same in a record of lines: a bad line in the middle cuts it there.
    TrashOperation operation{3, "2026-01-01T00:00:00", "y", false, false, {}};
    TrashedEntry entry{"/c", "/t", "", "c", 1, false, TrashedEntry::State::moved};
    writeFile(dir / "3.json", journalHeaderLine(operation) + journalEntryLine(entry) + "{\"entry\":1,\n" +
                                  journalFinishedLine());
    contents = journal.read();
    ASSERT_EQ(contents.unreadable.size(), 2u);
    EXPECT_EQ(contents.unreadable[1].reason, "line 3: it is not JSON");
    ASSERT_EQ(contents.unreadable[1].entries.size(), 1u);
    EXPECT_EQ(contents.unreadable[1].entries[0].original, "/c");
}

TEST(TrashJournal, AnAppendCutShortIsDroppedBeforeTheNextOne) {
    ScratchDirectory dir("trash");
    TrashHome home(dir.path());
    writeFile(dir / "a", "a");
    writeFile(dir / "b", "b");
    {
        auto session = home.session();
        auto engine = SafeDeletionEngine().movingToTrash(session);
        (void)engine.deleteItem(dir / "a", false);
        (void)engine.deleteItem(dir / "b", false);
    }
    // A restore killed in the middle of a line.
    std::string record = home.journal.folder() + "/1.json";
    {
        std::FILE* file = std::fopen(record.c_str(), "a");
        std::fputs("{\"entry\":0,\"orig", file);
        std::fclose(file);
    }
    auto restored = restoreFromTrash(home.journal, "1", noLog);
    EXPECT_TRUE(restored.succeeded()) << (restored.failures.empty() ? "" : restored.failures.front());
    EXPECT_TRUE(home.journal.read().unreadable.empty());
    EXPECT_TRUE(exists(dir / "a"));
    EXPECT_TRUE(exists(dir / "b"));
}

// Records written by hand naming what Tarnwick never moved: restore and emptying touch none of it.
TEST(TrashJournal, ForgedRecordsMoveAndDeleteNothingOutsideTarnwicksEntries) {
    ScratchDirectory dir("trash");
    TrashHome home(dir.path());
    writeFile(dir / "outside/keys.txt", "private");
    writeFile(dir / "victim", "keep");
    writeFile(dir / "fake/files/decoy/data", "keep");
    writeFile(dir / "fake/info/decoy.trashinfo", "[Trash Info]\nPath=" + dir / "decoy" + "\n");
    writeFile(home.trash() + "/files/theirs/data", "the user's");
    struct stat theirs;
    ASSERT_EQ(lstat((home.trash() + "/files/theirs").c_str(), &theirs), 0);
    testing::makeDirectories(home.trash() + "/files");
    ASSERT_EQ(symlink((dir / "outside").c_str(), (home.trash() + "/files/evil").c_str()), 0);
    const std::string date = "2026-01-01T00:00:00";
    writeFile(home.trash() + "/info/theirs.trashinfo",
              "[Trash Info]\nPath=" + percentEncodedPath(dir / "theirs") + "\nDeletionDate=" + date + "\n");

    TargetIdentity wrong{static_cast<std::uint64_t>(theirs.st_dev),
                         static_cast<std::uint64_t>(theirs.st_ino) + 1, S_IFDIR};
    TargetIdentity right{static_cast<std::uint64_t>(theirs.st_dev), static_cast<std::uint64_t>(theirs.st_ino),
                         S_IFDIR};
    std::vector<TrashedEntry> forged{
        {dir / "keys.txt", home.trash(), "", "evil/keys.txt", 1, false, TrashedEntry::State::moved, 0, right,
         1},
        {dir / "victim2", home.trash(), "", "../../victim", 1, false, TrashedEntry::State::moved, 1, right,
         1},
        {dir / "decoy", dir / "fake", "", "decoy", 1, false, TrashedEntry::State::moved, 2, right, 1},
        {dir / "theirs", home.trash(), "", "theirs", 1, false, TrashedEntry::State::moved, 3, wrong, 1},
        {dir / "other", "/.Trash-" + std::to_string(geteuid() + 1), "/", "other", 1, false,
         TrashedEntry::State::moved, 4, right, 1},
        {dir / "theirs", home.trash(), "", "theirs", 1, false, TrashedEntry::State::moved, 5, std::nullopt},
    };
    TrashOperation operation{1, date, "forged", true, false, {}};
    std::string text = journalHeaderLine(operation);
    for (const auto& entry : forged) text += journalEntryLine(entry);
    writeFile(home.journal.folder() + "/1.json", text + journalFinishedLine());

    auto before = testing::treeSnapshot(dir.path());
    auto restored = restoreFromTrash(home.journal, "1", noLog);
    EXPECT_TRUE(restored.restored.empty());
    EXPECT_EQ(restored.stayed, 6);
    EXPECT_TRUE(trashEntriesToEmpty(home.journal, std::nullopt, std::time(nullptr)).empty());
    auto emptied = emptyTrash(home.journal, SafeDeletionEngine(), std::nullopt, std::time(nullptr), noLog);
    EXPECT_EQ(emptied.entries, 0);
    EXPECT_EQ(testing::treeSnapshot(dir.path()), before) << "nothing moved or went";
    EXPECT_NE(restored.failures.front().find("older version without the identity"), std::string::npos)
        << restored.failures.front();
}

}  // namespace
}  // namespace tarnwick
