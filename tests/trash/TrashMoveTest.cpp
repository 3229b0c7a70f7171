#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "deletion/InodeLedger.h"
#include "deletion/SafeDeletionEngine.h"
#include "platform/MountIdentity.h"
#include "platform/UniqueFd.h"
#include "support/DeepChain.h"
#include "support/ScratchHome.h"
#include "support/ScratchMount.h"
#include "support/TreeSnapshot.h"
#include "trash/TrashInfo.h"
#include "trash/TrashRestore.h"
#include "trash/TrashTestSupport.h"

namespace tarnwick {
namespace {

using testing::detailedSnapshot;
using testing::exists;
using testing::noLog;
using testing::ScratchDirectory;
using testing::TrashHome;
using testing::treeSnapshot;
using testing::writeFile;

std::string contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(TrashMove, ShieldOffMovesTheWholeFolderInOneRenameWithItsInfoFile) {
    ScratchDirectory dir("trash");
    TrashHome home(dir.path());
    std::string target = dir / "app data";
    writeFile(target + "/config.json", "{}");
    writeFile(target + "/cache/blob", std::string(5000, 'x'));
    struct stat before;
    ASSERT_EQ(stat((target + "/cache/blob").c_str(), &before), 0);

    auto session = home.session();
    auto report = SafeDeletionEngine().movingToTrash(session).deleteItem(target, false);
    EXPECT_TRUE(report.succeeded()) << report.failures.front();
    EXPECT_EQ(report.removed, std::vector<std::string>{target});
    std::string entry = home.trash() + "/files/app data";
    ASSERT_EQ(report.trashed, (std::vector<std::pair<std::string, std::string>>{{target, entry}}));
    EXPECT_FALSE(exists(target));
    struct stat after;
    ASSERT_EQ(stat((entry + "/cache/blob").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "a rename, not a copy";

    std::string info = contents(home.trash() + "/info/app data.trashinfo");
    auto parsed = parseTrashInfo(info);
    ASSERT_TRUE(parsed) << info;
    EXPECT_EQ(parsed->path, target);
    EXPECT_NE(info.find("Path=" + percentEncodedPath(target) + "\n"), std::string::npos);
    EXPECT_NE(contents(home.trash() + "/directorysizes").find(" app%20data\n"), std::string::npos);

    const TrashOperation& record = session->finish();
    ASSERT_EQ(record.entries.size(), 1u);
    EXPECT_EQ(record.entries[0].name, "app data");
    EXPECT_EQ(home.journal.operations(), std::vector<TrashOperation>{record});
}

// Credentials at several depths, links, odd modes and a name that is not UTF-8.
void makeShieldedTree(const std::string& target) {
    writeFile(target + "/auth.json", "secret-0", 0600);
    writeFile(target + "/bin/tool", "#!/bin/sh\n", 0755);
    writeFile(target + "/lib/deep/er/module.js", "code");
    writeFile(target + "/lib/deep/er/.env", "TOKEN=1", 0600);
    writeFile(target + "/lib/other/x", "x");
    writeFile(target + "/state/" + std::string("\xff\xfe name"), "bytes");
    writeFile(target + "/state/keys/id_ed25519", "private", 0600);
    writeFile(target + "/state/log.txt", "log");
    ASSERT_EQ(symlink("../bin/tool", (target + "/lib/link").c_str()), 0);
    ASSERT_EQ(symlink("/nowhere", (target + "/dangling").c_str()), 0);
    ASSERT_EQ(chmod((target + "/lib/other").c_str(), 0750), 0);
}

TEST(TrashMove, ShieldOnKeepsCredentialsAndRestoresTheTreeByteForByte) {
    ScratchDirectory dir("trash");
    TrashHome home(dir.path());
    std::string target = dir / "tool";
    makeShieldedTree(target);
    auto before = detailedSnapshot(target);

    auto session = home.session();
    auto report = SafeDeletionEngine().movingToTrash(session).deleteItem(target, true);
    ASSERT_TRUE(report.succeeded()) << report.failures.front();
    (void)session->finish();
    // Only credentials and the folders that hold them stay.
    EXPECT_EQ(treeSnapshot(target),
              (std::set<std::string>{"auth.json", "lib/", "lib/deep/", "lib/deep/er/", "lib/deep/er/.env",
                                     "state/", "state/keys/", "state/keys/id_ed25519"}));
    std::string entry = home.trash() + "/files/tool";
    ASSERT_EQ(report.trashed, (std::vector<std::pair<std::string, std::string>>{{target, entry}}));
    // Subtrees that keep nothing went as one rename each.
    for (const auto* moved : {"/bin", "/lib/other", "/lib/link", "/dangling", "/lib/deep/er/module.js"}) {
        EXPECT_NE(std::find(report.removed.begin(), report.removed.end(), target + moved),
                  report.removed.end())
            << moved;
    }
    EXPECT_TRUE(exists(entry + "/lib/other/x"));
    EXPECT_FALSE(exists(entry + "/auth.json"));
    EXPECT_EQ(report.preservationReasons.count(target + "/auth.json"), 1u);

    auto restored = restoreFromTrash(home.journal, "", noLog);
    ASSERT_TRUE(restored.succeeded()) << restored.failures.front();
    EXPECT_EQ(restored.restored, std::vector<std::string>{target});
    EXPECT_EQ(detailedSnapshot(target), before);
    EXPECT_FALSE(exists(entry));
    EXPECT_FALSE(exists(home.trash() + "/info/tool.trashinfo"));
    EXPECT_EQ(contents(home.trash() + "/directorysizes").find(" tool\n"), std::string::npos);
}

TEST(TrashMove, ShieldOnTreeThatKeepsNothingMovesWhole) {
    ScratchDirectory dir("trash");
    TrashHome home(dir.path());
    writeFile(dir / "t/a/b", "1");
    auto session = home.session();
    auto report = SafeDeletionEngine().movingToTrash(session).deleteItem(dir / "t", true);
    EXPECT_EQ(report.removed, std::vector<std::string>{dir / "t"});
    EXPECT_EQ(session->finish().entries.at(0).mirrored, false);
}

// However the look meets the credential and the chain, nothing below the Shield's depth moves
// and the move holds a bounded number of descriptors.
TEST(TrashMove, ShieldOnChainDeeperThanTheLookStaysInPlace) {
    ScratchDirectory dir("trash");
    TrashHome home(dir.path());
    std::string target = dir / "tool";
    writeFile(target + "/auth.json", "secret");
    ASSERT_TRUE(testing::makeChain(target, 1500, "d", {"bottom"}));
    auto session = home.session();
    auto report = SafeDeletionEngine().movingToTrash(session).deleteItem(target, true);
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_NE(report.failures[0].find("too deep for the Safety Shield to look through"), std::string::npos)
        << report.failures[0];
    EXPECT_TRUE(report.removed.empty());
    EXPECT_EQ(contents(target + "/auth.json"), "secret");
    EXPECT_TRUE(session->finish().entries.empty());
    EXPECT_EQ(treeSnapshot(home.trash() + "/files"), std::set<std::string>{});
}

TEST(TrashMove, KeptTargetsAndRefusalsMoveNothing) {
    ScratchDirectory dir("trash");
    TrashHome home(dir.path());
    writeFile(dir / "real/keep", "k");
    ASSERT_EQ(symlink((dir / "real").c_str(), (dir / "link").c_str()), 0);
    writeFile(dir / "creds/.env", "k");
    auto session = home.session();
    auto engine = SafeDeletionEngine().movingToTrash(session);
    auto throughLink = engine.deleteItem(dir / "link/keep", false);
    ASSERT_EQ(throughLink.failures.size(), 1u);
    EXPECT_NE(throughLink.failures[0].find("symlink ancestor"), std::string::npos);
    auto credential = engine.deleteItem(dir / "creds/.env", true);
    EXPECT_EQ(credential.preserved, std::vector<std::string>{dir / "creds/.env"});
    EXPECT_TRUE(engine.deleteItem(dir / "missing", false).failures.empty());
    EXPECT_TRUE(exists(dir / "real/keep"));
    EXPECT_TRUE(session->finish().entries.empty());
    EXPECT_TRUE(home.journal.operations().empty()) << "no record for an operation that moved nothing";
}

// Runs a Trash move of `target` in a child that dies at `stage`, as a crash would.
void moveAndDieAt(const TrashHome& home, const std::string& target, const std::string& stage) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto session = home.session([&](const std::string& reached) {
            if (reached == stage) _exit(0);
        });
        (void)SafeDeletionEngine().movingToTrash(session).deleteItem(target, false);
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the child died where the test wanted";
}

TEST(TrashMove, CrashAfterTheInfoFileLeavesNoHalfEntry) {
    ScratchDirectory dir("trash");
    TrashHome home(dir.path());
    std::string target = dir / "model";
    writeFile(target + "/weights", "w");
    moveAndDieAt(home, target, "reserved");
    EXPECT_TRUE(exists(home.trash() + "/info/model.trashinfo")) << "the crash came after the info file";
    EXPECT_TRUE(exists(target + "/weights"));

    home.journal.recover();
    EXPECT_FALSE(exists(home.trash() + "/info/model.trashinfo"))
        << "an info file without its entry is cleaned";
    EXPECT_TRUE(exists(target + "/weights"));
    ASSERT_EQ(home.journal.operations().size(), 1u);
    EXPECT_FALSE(home.journal.operations()[0].hasEntriesInTrash());
}

TEST(TrashMove, CrashAfterTheRenameLeavesACompleteRestorableEntry) {
    ScratchDirectory dir("trash");
    TrashHome home(dir.path());
    std::string target = dir / "model";
    writeFile(target + "/weights", "w");
    moveAndDieAt(home, target, "moved");
    EXPECT_FALSE(exists(target));

    home.journal.recover();
    EXPECT_TRUE(exists(home.trash() + "/info/model.trashinfo"));
    EXPECT_TRUE(exists(home.trash() + "/files/model/weights"));
    auto restored = restoreFromTrash(home.journal, "", noLog);
    ASSERT_TRUE(restored.succeeded()) << restored.failures.front();
    EXPECT_EQ(contents(target + "/weights"), "w");
}

TEST(TrashMove, TargetOnAnotherFilesystemGoesToThatMountsTrash) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    ScratchDirectory dir("trash");
    TrashHome home(dir.path());
    testing::makeDirectories(dir / "mnt");
    testing::ScratchMount mount(testing::ScratchMount::Kind::tmpfs, dir / "mnt");
    if (!mount.staged()) GTEST_SKIP() << "no tmpfs";
    std::string target = dir / "mnt/data/model";
    writeFile(target + "/w", "weights");

    auto session = home.session();
    auto report = SafeDeletionEngine().movingToTrash(session).deleteItem(target, false);
    ASSERT_TRUE(report.succeeded()) << report.failures.front();
    std::string trash = dir / ("mnt/.Trash-" + std::to_string(geteuid()));
    ASSERT_EQ(report.trashed.at(0).second, trash + "/files/model");
    EXPECT_EQ(contents(trash + "/info/model.trashinfo").find("Path=data/model\n") != std::string::npos, true)
        << "a mount's trash holds paths relative to its top folder";
    (void)session->finish();
    auto restored = restoreFromTrash(home.journal, target, noLog);
    ASSERT_TRUE(restored.succeeded()) << restored.failures.front();
    EXPECT_EQ(contents(target + "/w"), "weights");
}

// With the Shield off the mount table, not a walk, says whether a folder moves in one rename.
TEST(TrashMove, TheMountTableTellsWhetherAFolderHoldsAMount) {
#if defined(__linux__)
    ScratchDirectory dir("trash");
    testing::makeDirectories(dir / "plain/inner");
    for (auto [path, holds] : {std::pair{dir / "plain", false}, {std::string("/"), true}}) {
        UniqueFd folder(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(folder.valid());
        EXPECT_EQ(mountsBelow(folder.get()), std::optional<bool>(holds)) << path;
    }
#else
    GTEST_SKIP() << "no mount table here: the move looks through the folder";
#endif
}

// Another filesystem mounted inside the folder stays where it is even with the Shield off: in the
// Trash a later emptying would wipe it. The mount table names it, its odd bytes escaped there; a
// bind mount of a folder of the same device counts too.
TEST(TrashMove, ShieldOffKeepsAMountInsideTheFolderInPlaceAndMovesTheRest) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    struct Row {
        const char* target;
        const char* mountPoint;
        testing::ScratchMount::Kind kind;
    };
    const Row rows[] = {{"data", "deep/mnt", testing::ScratchMount::Kind::tmpfs},
                        {"data with space\tand\ttabs", "deep/mnt", testing::ScratchMount::Kind::tmpfs},
                        {"new\nline\\slash", "deep/mnt", testing::ScratchMount::Kind::tmpfs},
                        {"data", "deep/bound", testing::ScratchMount::Kind::bind}};
    for (const auto& row : rows) {
        ScratchDirectory dir("trash");
        TrashHome home(dir.path());
        std::string target = dir / row.target;
        std::string point = target + "/" + row.mountPoint;
        writeFile(target + "/other/f", "moves");
        writeFile(target + "/auth.json", "no Shield: moves");
        testing::makeDirectories(point);
        writeFile(dir / "source/w", "on the mount");
        testing::ScratchMount mount(row.kind, point, dir / "source");
        if (!mount.staged()) GTEST_SKIP() << "cannot mount here";
        if (row.kind == testing::ScratchMount::Kind::tmpfs) writeFile(point + "/w", "on the mount");

        auto session = home.session();
        auto report = SafeDeletionEngine().movingToTrash(session).deleteItem(target, false);
        EXPECT_TRUE(report.failures.empty()) << row.target << ": " << report.failures.front();
        EXPECT_EQ(report.preserved, std::vector<std::string>{point});
        EXPECT_EQ(contents(point + "/w"), "on the mount");
        EXPECT_FALSE(exists(target + "/other"));
        EXPECT_FALSE(exists(target + "/auth.json"));
        std::string entry = home.trash() + "/files/" + row.target;
        EXPECT_EQ(contents(entry + "/other/f"), "moves");
        EXPECT_EQ(contents(entry + "/auth.json"), "no Shield: moves");
        EXPECT_FALSE(exists(entry + "/deep")) << "a mirror that took nothing goes again";
    }
}

TEST(TrashMove, MountWithoutAUsableTrashIsRefusedInThePlanAndTheRunAndKeepsTheTarget) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    ScratchDirectory dir("trash");
    TrashHome home(dir.path());
    testing::ScratchMount mount(testing::ScratchMount::Kind::tmpfs, dir / "ro");
    if (!mount.staged()) GTEST_SKIP() << "no tmpfs";
    std::string target = dir / "ro/model";
    writeFile(target + "/w", "weights");
    // Read-only: no trash can be made there, and a copy to the home trash is never used.
    ASSERT_EQ(::mount(nullptr, (dir / "ro").c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);

    auto session = home.session();
    auto engine = SafeDeletionEngine().movingToTrash(session);
    InodeLedger ledger;
    auto plan = engine.planItem(target, false, {}, false, ledger);
    ASSERT_TRUE(plan.trashRefusal);
    EXPECT_FALSE(plan.toTrash);
    EXPECT_NE(plan.trashRefusal->find(target + ": cannot go to the Trash: "), std::string::npos);
    EXPECT_EQ(plan.report.failures, std::vector<std::string>{*plan.trashRefusal});

    auto report = engine.deleteItem(target, false);
    EXPECT_EQ(report.failures, std::vector<std::string>{*plan.trashRefusal})
        << "the run says what the plan said";
    EXPECT_EQ(contents(target + "/w"), "weights");
    EXPECT_FALSE(exists(home.trash() + "/info/model.trashinfo"));

    // A plan makes no trash folder, even where one would be made.
    ScratchDirectory fresh("fresh");
    TrashHome untouched(fresh.path());
    writeFile(fresh / "data/x", "x");
    InodeLedger other;
    auto planned = SafeDeletionEngine()
                       .movingToTrash(untouched.session())
                       .planItem(fresh / "data", false, {}, false, other);
    EXPECT_TRUE(planned.toTrash);
    EXPECT_FALSE(exists(untouched.trash()));
    EXPECT_FALSE(exists(untouched.journal.folder()));
}

TEST(TrashRestore, OccupiedOriginalOrVanishedEntryStaysAndTheRestComesBack) {
    ScratchDirectory dir("trash");
    TrashHome home(dir.path());
    writeFile(dir / "a/file", "a");
    writeFile(dir / "b/file", "b");
    writeFile(dir / "c/file", "c");
    {
        auto session = home.session();
        auto engine = SafeDeletionEngine().movingToTrash(session);
        (void)engine.deleteItem(dir / "a", false);
        (void)engine.deleteItem(dir / "b", false);
        (void)engine.deleteItem(dir / "c", false);
    }
    writeFile(dir / "b/new", "in the way");
    testing::removeTree(home.trash() + "/files/c");
    auto partly = restoreFromTrash(home.journal, "", noLog);
    EXPECT_FALSE(partly.succeeded());
    EXPECT_EQ(partly.restored, std::vector<std::string>{dir / "a"});
    EXPECT_EQ(partly.stayed, 2);
    ASSERT_EQ(partly.failures.size(), 2u);
    EXPECT_NE(partly.failures[0].find(dir / "c" + ": is gone from the Trash"), std::string::npos);
    EXPECT_EQ(partly.failures[1], dir / "b" + ": is occupied; move it away first");
    EXPECT_EQ(contents(dir / "a/file"), "a") << "what can come back does";

    testing::removeTree(dir / "b");
    auto one = restoreFromTrash(home.journal, dir / "b", noLog);
    ASSERT_TRUE(one.succeeded()) << one.failures.front();
    EXPECT_EQ(contents(dir / "b/file"), "b");
}

TEST(TrashRestore, MissingParentsAreMadeAgain) {
    ScratchDirectory dir("trash");
    TrashHome home(dir.path());
    writeFile(dir / "x/y/z/file", "f");
    (void)SafeDeletionEngine().movingToTrash(home.session()).deleteItem(dir / "x/y/z", false);
    testing::removeTree(dir / "x");
    auto restored = restoreFromTrash(home.journal, "", noLog);
    ASSERT_TRUE(restored.succeeded()) << restored.failures.front();
    EXPECT_EQ(contents(dir / "x/y/z/file"), "f");
}

TEST(TrashEmpty, DeletesOnlyTarnwicksOwnEntriesOlderThanAsked) {
    ScratchDirectory dir("trash");
    TrashHome home(dir.path());
    writeFile(dir / "mine/f", "1234");
    writeFile(home.trash() + "/files/theirs/f", "not ours");
    writeFile(home.trash() + "/info/theirs.trashinfo", "[Trash Info]\nPath=/x/theirs\n");
    (void)SafeDeletionEngine().movingToTrash(home.session()).deleteItem(dir / "mine", false);
    std::time_t now = std::time(nullptr);
    EXPECT_EQ(trashEntriesToEmpty(home.journal, 1, now).size(), 0u);
    EXPECT_EQ(trashEntriesToEmpty(home.journal, 1, now + 2 * 86400).size(), 1u);

    auto emptied = emptyTrash(home.journal, SafeDeletionEngine(), std::nullopt, now, noLog);
    EXPECT_TRUE(emptied.failures.empty());
    EXPECT_EQ(emptied.entries, 1);
    EXPECT_FALSE(exists(home.trash() + "/files/mine"));
    EXPECT_FALSE(exists(home.trash() + "/info/mine.trashinfo"));
    EXPECT_TRUE(exists(home.trash() + "/files/theirs/f"));
    EXPECT_TRUE(exists(home.trash() + "/info/theirs.trashinfo"));
    EXPECT_TRUE(trashEntriesToEmpty(home.journal, std::nullopt, now).empty());
}

// The user restored the entry through the desktop and later trashed the same path again, and it
// took the same free name: the entry is the user's own now, told apart by its deletion date.
TEST(TrashEmpty, SameNameWithAnotherDeletionDateIsTheUsersOwnAndUnopenableTrashWaits) {
    ScratchDirectory dir("trash");
    TrashHome home(dir.path());
    writeFile(dir / "mine/f", "1234");
    (void)SafeDeletionEngine().movingToTrash(home.session()).deleteItem(dir / "mine", false);
    const std::string info = home.trash() + "/info/mine.trashinfo";
    writeFile(info, "[Trash Info]\nPath=" + percentEncodedPath(dir / "mine") +
                        "\nDeletionDate=2001-02-03T04:05:06\n");
    std::time_t now = std::time(nullptr);

    auto refused = restoreFromTrash(home.journal, "", noLog);
    EXPECT_FALSE(refused.succeeded());
    EXPECT_FALSE(exists(dir / "mine"));
    auto emptied = emptyTrash(home.journal, SafeDeletionEngine(), std::nullopt, now, noLog);
    EXPECT_EQ(emptied.entries, 0);
    EXPECT_TRUE(exists(home.trash() + "/files/mine/f"));
    EXPECT_TRUE(exists(info));

    writeFile(dir / "other/f", "5");
    (void)SafeDeletionEngine().movingToTrash(home.session()).deleteItem(dir / "other", false);
    ASSERT_EQ(rename(home.trash().c_str(), (dir / "unplugged").c_str()), 0);
    auto waiting = emptyTrash(home.journal, SafeDeletionEngine(), std::nullopt, now, noLog);
    EXPECT_EQ(waiting.entries, 0);
    ASSERT_EQ(rename((dir / "unplugged").c_str(), home.trash().c_str()), 0);
    auto later = emptyTrash(home.journal, SafeDeletionEngine(), std::nullopt, now, noLog);
    EXPECT_EQ(later.entries, 1) << "an entry whose trash could not be opened is emptied later";
    EXPECT_FALSE(exists(home.trash() + "/files/other"));
    EXPECT_TRUE(exists(home.trash() + "/files/mine/f"));
}

}  // namespace
}  // namespace tarnwick
