// Restore cut short, other tools at work in the same Trash, and where entries may go at all.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "deletion/InodeLedger.h"
#include "deletion/SafeDeletionEngine.h"
#include "support/ScratchHome.h"
#include "support/TreeSnapshot.h"
#include "trash/TrashRestore.h"
#include "trash/TrashTestSupport.h"

namespace tarnwick {
namespace {

using testing::exists;
using testing::noLog;
using testing::ScratchDirectory;
using testing::TrashHome;
using testing::writeFile;

std::string lastName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

void trashAll(const TrashHome& home, const std::vector<std::string>& paths) {
    auto session = home.session();
    auto engine = SafeDeletionEngine().movingToTrash(session);
    for (const auto& path : paths) ASSERT_TRUE(engine.deleteItem(path, false).succeeded()) << path;
}

TEST(TrashRestore, ARestoreKilledMidwayGoesOnWhereItStopped) {
    ScratchDirectory dir("trash");
    TrashHome home(dir.path());
    std::vector<std::string> paths;
    for (int i = 0; i < 30; ++i) {
        std::string name = "f";
        name += std::to_string(i);
        paths.push_back(dir / name);
        writeFile(paths.back(), std::to_string(i));
    }
    trashAll(home, paths);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int restored = 0;
        (void)restoreFromTrash(home.journal, "1", [&](const std::string&) {
            if (++restored == 12) raise(SIGKILL);
        });
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child was killed in the middle";
    int back = 0;
    for (const auto& path : paths) back += exists(path) ? 1 : 0;
    ASSERT_EQ(back, 12);

    // Another tool brought one back meanwhile: the very inode, so it counts as back.
    std::string moved = home.trash() + "/files/f0";
    ASSERT_TRUE(exists(moved));
    ASSERT_EQ(rename(moved.c_str(), paths[0].c_str()), 0);
    auto rest = restoreFromTrash(home.journal, "1", noLog);
    EXPECT_TRUE(rest.succeeded()) << (rest.failures.empty() ? "" : rest.failures.front());
    // The twelfth was killed after its rename, before its line: found back with its identity.
    EXPECT_EQ(rest.restored.size(), 19u);
    for (const auto& path : paths) EXPECT_TRUE(exists(path)) << path;
    EXPECT_TRUE(testing::treeSnapshot(home.trash() + "/files").empty());
    EXPECT_TRUE(testing::treeSnapshot(home.trash() + "/info").empty());
}

// trash-cli as Debian ships it, run with this test's home.
int trashCli(const TrashHome& home, const std::string& command, const std::string& answer = "") {
    std::string line = (answer.empty() ? "" : "echo " + answer + " | ") + "HOME='" + home.locations.home +
                       "' XDG_DATA_HOME='" + home.locations.dataHome + "' " + command + " >/dev/null 2>&1";
    return std::system(line.c_str());
}

bool hasTrashCli() {
    return access("/usr/bin/trash-put", X_OK) == 0 && access("/usr/bin/trash-restore", X_OK) == 0;
}

TEST(TrashRestore, TrashCliRestoringOneEntryAndTrashingItAgainLeavesTheUsersEntryAlone) {
    if (!hasTrashCli()) GTEST_SKIP() << "trash-cli is not installed";
    ScratchDirectory dir("trash");
    TrashHome home(dir.path());
    writeFile(dir / "a", "a");
    writeFile(dir / "b", "b");
    trashAll(home, {dir / "a", dir / "b"});
    ASSERT_EQ(trashCli(home, "trash-restore '" + dir / "a" + "'", "0"), 0);
    ASSERT_TRUE(exists(dir / "a")) << "trash-cli brought it back";
    // The user trashes the same path again, in the same second: the same name, Path and date.
    ASSERT_EQ(trashCli(home, "trash-put '" + dir / "a" + "'"), 0);
    ASSERT_TRUE(exists(home.trash() + "/files/a"));

    auto emptied = emptyTrash(home.journal, SafeDeletionEngine(), std::nullopt, std::time(nullptr), noLog);
    EXPECT_EQ(emptied.entries, 1) << "only b was Tarnwick's";
    EXPECT_TRUE(exists(home.trash() + "/files/a")) << "the user's own entry stays";
    EXPECT_TRUE(exists(home.trash() + "/info/a.trashinfo"));
}

TEST(TrashRestore, AnEntryTrashCliBroughtBackCountsAsRestored) {
    if (!hasTrashCli()) GTEST_SKIP() << "trash-cli is not installed";
    ScratchDirectory dir("trash");
    TrashHome home(dir.path());
    writeFile(dir / "a", "a");
    writeFile(dir / "b", "b");
    trashAll(home, {dir / "a", dir / "b"});
    ASSERT_EQ(trashCli(home, "trash-restore '" + dir / "a" + "'", "0"), 0);
    auto rest = restoreFromTrash(home.journal, "1", noLog);
    EXPECT_TRUE(rest.succeeded()) << (rest.failures.empty() ? "" : rest.failures.front());
    EXPECT_TRUE(exists(dir / "a"));
    EXPECT_TRUE(exists(dir / "b"));
}

TEST(TrashRestore, AParentThatIsNowAFileIsNamedForWhatItIs) {
    ScratchDirectory dir("trash");
    TrashHome home(dir.path());
    writeFile(dir / "parent/child", "c");
    trashAll(home, {dir / "parent/child"});
    testing::removeTree(dir / "parent");
    writeFile(dir / "parent", "a file now");
    auto restored = restoreFromTrash(home.journal, "", noLog);
    ASSERT_EQ(restored.failures.size(), 1u);
    EXPECT_EQ(restored.failures[0], dir / "parent" + ": is a file, not a folder");
    EXPECT_EQ(restored.stayed, 1);
}

// An Ollama store laid out as ollama writes it: manifests naming blobs by digest.
struct OllamaStore {
    explicit OllamaStore(std::string folder) : root(std::move(folder)) {}
    std::string blob(char digit) const { return root + "/blobs/sha256-" + std::string(64, digit); }
    std::string manifest(const std::string& model) const {
        return root + "/manifests/registry.ollama.ai/library/" + model + "/latest";
    }
    void plant(const std::string& model, char config, char weights) const {
        auto digest = [](char digit) { return "sha256:" + std::string(64, digit); };
        writeFile(manifest(model),
                  R"({"schemaVersion":2,"config":{"digest":")" + digest(config) +
                      R"(","size":1},"layers":[{"mediaType":"application/vnd.ollama.image.model",)"
                      R"("digest":")" +
                      digest(weights) + R"(","size":1}]})");
        writeFile(blob(config), "c");
        writeFile(blob(weights), "w");
    }
    std::string root;
};

TEST(TrashRestore, RestoringAModelBringsBackTheBlobsALaterOperationHolds) {
    ScratchDirectory dir("trash");
    TrashHome home(dir.path());
    OllamaStore store(dir / "models");
    store.plant("a", '1', '9');  // a and b share the weights blob 9
    store.plant("b", '2', '9');
    trashAll(home, {store.manifest("a"), store.blob('1')});                   // 9 stays: b needs it
    trashAll(home, {store.manifest("b"), store.blob('2'), store.blob('9')});  // now 9 goes with b

    auto restored = restoreFromTrash(home.journal, "1", noLog);
    EXPECT_TRUE(restored.succeeded()) << (restored.failures.empty() ? "" : restored.failures.front());
    EXPECT_TRUE(exists(store.manifest("a")));
    EXPECT_TRUE(exists(store.blob('1')));
    EXPECT_TRUE(exists(store.blob('9'))) << "the weights a needs came back from operation 2";
    EXPECT_FALSE(exists(store.manifest("b")));

    // b's manifest alone asked back; then a blob it names goes to the Trash again: emptying keeps it.
    auto again = restoreFromTrash(home.journal, store.manifest("b"), noLog);
    EXPECT_TRUE(again.succeeded());
    ASSERT_TRUE(exists(store.manifest("b")));
    ASSERT_TRUE(exists(store.blob('2'))) << "restoring one manifest brings its blobs too";
    trashAll(home, {store.blob('2')});
    writeFile(store.manifest("c"), "not a manifest");
    auto emptied = emptyTrash(home.journal, SafeDeletionEngine(), std::nullopt, std::time(nullptr), noLog);
    EXPECT_EQ(emptied.entries, 0);
    ASSERT_EQ(emptied.kept.size(), 1u);
    EXPECT_NE(emptied.kept[0].find("a manifest of its Ollama store cannot be read"), std::string::npos)
        << emptied.kept[0];
    testing::removeTree(store.manifest("c"));
    EXPECT_TRUE(trashEntriesToEmpty(home.journal, std::nullopt, std::time(nullptr)).empty());
    emptied = emptyTrash(home.journal, SafeDeletionEngine(), std::nullopt, std::time(nullptr), noLog);
    EXPECT_EQ(emptied.entries, 0);
    ASSERT_EQ(emptied.kept.size(), 1u);
    EXPECT_NE(emptied.kept[0].find("a model in its Ollama store needs it"), std::string::npos)
        << emptied.kept[0];
    EXPECT_TRUE(exists(home.trash() + "/files/" + lastName(store.blob('2'))));
}

TEST(TrashMove, ALongNameIsShortenedInTheTrashAndComesBackWhole) {
    ScratchDirectory dir("trash");
    TrashHome home(dir.path());
    std::string name(250, 'n');
    writeFile(dir / name, "long");
    trashAll(home, {dir / name});
    EXPECT_FALSE(exists(dir / name));
    auto operations = home.journal.operations();
    ASSERT_EQ(operations.size(), 1u);
    ASSERT_EQ(operations[0].entries.size(), 1u);
    EXPECT_LT(operations[0].entries[0].name.size(), name.size());
    auto restored = restoreFromTrash(home.journal, "", noLog);
    EXPECT_TRUE(restored.succeeded()) << (restored.failures.empty() ? "" : restored.failures.front());
    EXPECT_TRUE(exists(dir / name));
}

TEST(TrashMove, AHomeTrashThatIsALinkOrAFileIsRefusedInThePlanAndTheRunAlike) {
    struct Case {
        const char* name;
        void (*stage)(const std::string& trash, const std::string& elsewhere);
        const char* reason;
    };
    const Case cases[] = {
        {"Trash a link",
         [](const std::string& trash, const std::string& elsewhere) {
             testing::makeDirectories(elsewhere);
             testing::makeDirectories(trash.substr(0, trash.rfind('/')));
             ASSERT_EQ(symlink(elsewhere.c_str(), trash.c_str()), 0);
         },
         "Refusing to traverse symlink ancestor: "},
        {"files a link",
         [](const std::string& trash, const std::string& elsewhere) {
             testing::makeDirectories(elsewhere);
             testing::makeDirectories(trash);
             ASSERT_EQ(symlink(elsewhere.c_str(), (trash + "/files").c_str()), 0);
         },
         "Refusing to traverse symlink ancestor: "},
        {"Trash a file", [](const std::string& trash, const std::string&) { writeFile(trash, "x"); },
         ": is a file, not a folder"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ScratchDirectory dir("trash");
        TrashHome home(dir.path());
        writeFile(dir / "target", "t");
        row.stage(home.trash(), dir / "elsewhere");
        InodeLedger ledger;
        auto plan = SafeDeletionEngine()
                        .movingToTrash(home.session())
                        .planItem(dir / "target", false, {}, false, ledger);
        ASSERT_TRUE(plan.trashRefusal);
        EXPECT_NE(plan.trashRefusal->find(row.reason), std::string::npos) << *plan.trashRefusal;
        auto report = SafeDeletionEngine().movingToTrash(home.session()).deleteItem(dir / "target", false);
        ASSERT_EQ(report.failures.size(), 1u);
        EXPECT_EQ(report.failures[0], *plan.trashRefusal) << "the run says what the plan said";
        EXPECT_TRUE(exists(dir / "target"));
        EXPECT_TRUE(testing::treeSnapshot(dir / "elsewhere").empty());
    }
}

TEST(TrashMove, NothingMovesWhenTheJournalCannotBeWritten) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
    ScratchDirectory dir("trash");
    TrashHome home(dir.path());
    writeFile(dir / "target", "t");
    testing::makeDirectories(home.journal.folder());
    ASSERT_EQ(chmod(home.journal.folder().c_str(), 0500), 0);
    auto session = home.session();
    auto report = SafeDeletionEngine().movingToTrash(session).deleteItem(dir / "target", false);
    (void)chmod(home.journal.folder().c_str(), 0700);
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_NE(report.failures[0].find(": cannot go to the Trash: its journal cannot be written ("),
              std::string::npos)
        << report.failures[0];
    EXPECT_TRUE(exists(dir / "target"));
    EXPECT_TRUE(session->journalError());
    EXPECT_TRUE(session->finish().entries.empty());
}

}  // namespace
}  // namespace tarnwick
