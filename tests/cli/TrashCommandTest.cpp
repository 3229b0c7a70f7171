// tarnwick --trash, trash list, trash empty and restore, end to end on a scratch home and root.
#include <gtest/gtest.h>

#include "cli/CommandLineFixture.h"

namespace tarnwick::testing {
namespace {

void plantHermes(const ScratchDirectory& home) {
    writeFile(home / ".local/bin/hermes", "#!/bin/sh\n", 0755);
    writeFile(home / ".hermes/.env", "KEY=secret", 0600);
    writeFile(home / ".hermes/vault/master", "secret", 0600);
    writeFile(home / ".hermes/hermes-agent/venv/bin/hermes", "#!/bin/sh\n", 0755);
    writeFile(home / ".hermes/hermes-agent/venv/lib/site.py", "code");
    writeFile(home / ".hermes/logs/today.log", "log");
    EXPECT_EQ(symlink("venv/bin/hermes", (home / ".hermes/hermes-agent/run").c_str()), 0);
}

TEST_F(CommandLineTest, UninstallToTheTrashThenRestoreGivesBackTheSameTree) {
    plantHermes(home);
    auto hermesBefore = detailedSnapshot(home / ".hermes");
    auto binBefore = detailedSnapshot(home / ".local/bin");

    auto moved = tarnwick({"uninstall", "Hermes", "--trash", "--yes"});
    EXPECT_EQ(moved.exitCode, 0) << moved.stdoutText << moved.stderrText;
    EXPECT_TRUE(contains(moved.stdoutText, "Moved to the Trash (operation 1):\n")) << moved.stdoutText;
    std::string trash = home / ".local/share/Trash";
    EXPECT_TRUE(contains(moved.stdoutText, home / ".local/bin/hermes \u2192 " + trash + "/files/hermes\n"));
    EXPECT_TRUE(contains(moved.stderrText, "] Moved to the Trash: " + home / ".local/bin/hermes"));
    EXPECT_FALSE(exists(home / ".local/bin/hermes"));
    EXPECT_TRUE(exists(home / ".hermes/.env")) << "the Safety Shield keeps credentials in place";
    EXPECT_TRUE(exists(trash + "/info/hermes.trashinfo"));
    EXPECT_TRUE(exists(trash + "/files/hermes"));
    EXPECT_TRUE(exists(home / ".hermes/logs/today.log"))
        << "uncertain data stays as it would without the Trash";

    auto listed = tarnwick({"trash", "list"});
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_TRUE(contains(listed.stdoutText, "OPERATION  DATE")) << listed.stdoutText;
    EXPECT_TRUE(contains(listed.stdoutText, "Uninstall Hermes")) << listed.stdoutText;
    auto json = nlohmann::json::parse(tarnwick({"trash", "list", "--json"}).stdoutText);
    ASSERT_EQ(json["trashOperations"].size(), 1u);
    EXPECT_EQ(json["trashOperations"][0]["operation"], 1);

    auto restored = tarnwick({"restore"});
    EXPECT_EQ(restored.exitCode, 0) << restored.stdoutText << restored.stderrText;
    EXPECT_TRUE(contains(restored.stdoutText, "Moved back from the Trash (operation 1):\n"));
    EXPECT_TRUE(contains(restored.stderrText, "] Restored from the Trash: " + home / ".hermes\n"));
    EXPECT_EQ(detailedSnapshot(home / ".hermes"), hermesBefore);
    EXPECT_EQ(detailedSnapshot(home / ".local/bin"), binBefore);
    EXPECT_TRUE(treeSnapshot(trash + "/files").empty());
    EXPECT_TRUE(treeSnapshot(trash + "/info").empty());
    auto again = tarnwick({"restore"});
    EXPECT_EQ(again.exitCode, 0) << "nothing left to restore is no failure";
    EXPECT_TRUE(
        contains(again.stderrText, "tarnwick: nothing to restore: Tarnwick has nothing in the Trash.\n"))
        << again.stderrText;
    EXPECT_TRUE(again.stdoutText.empty()) << again.stdoutText;
    auto asDocument = tarnwick({"restore", "--json"});
    EXPECT_EQ(asDocument.exitCode, 0) << asDocument.stderrText;
    EXPECT_EQ(nlohmann::json::parse(asDocument.stdoutText)["result"]["status"], "complete");
}

TEST_F(CommandLineTest, PlanSaysWhatGoesToTheTrashAndMakesNoTrash) {
    plantHermes(home);
    auto planned = tarnwick({"uninstall", "Hermes", "--trash", "--dry-run", "--json"});
    // The Shield keeps Hermes's credentials, as planned.
    ASSERT_EQ(planned.exitCode, 0) << planned.stderrText;
    auto plan = nlohmann::json::parse(planned.stdoutText)["plan"];
    EXPECT_EQ(plan["moveToTrash"], true);
    bool binary = false;
    for (const auto& target : plan["targets"]) {
        if (target["path"] == home / ".local/bin/hermes") binary = target["toTrash"] == true;
    }
    EXPECT_TRUE(binary) << planned.stdoutText;
    EXPECT_FALSE(exists(home / ".local/share/Trash")) << "a plan changes nothing";
    auto table = tarnwick({"uninstall", "Hermes", "--trash", "--dry-run"});
    EXPECT_TRUE(contains(table.stdoutText, "to the Trash \u00b7")) << table.stdoutText;
    EXPECT_TRUE(contains(table.stdoutText, "to Trash")) << table.stdoutText;
}

TEST_F(CommandLineTest, RestoreBringsBackWhatItCanAndNamesWhatStays) {
    plantHermes(home);
    ASSERT_EQ(tarnwick({"uninstall", "Hermes", "--trash", "--shield", "off", "--yes"}).exitCode, 0);
    writeFile(home / ".local/bin/hermes", "a new one");
    auto partly = tarnwick({"restore", "1"});
    EXPECT_EQ(partly.exitCode, 3) << "some entries stayed in the Trash";
    EXPECT_TRUE(contains(partly.stdoutText, "1 entry stays in the Trash:\n" + home / ".local/bin/hermes" +
                                                ": is occupied; move it away first\n"))
        << partly.stdoutText;
    EXPECT_TRUE(exists(home / ".hermes/vault/master")) << "what could come back did";

    testing::removeTree(home / ".local/bin/hermes");
    auto rest = tarnwick({"restore", "1"});
    EXPECT_EQ(rest.exitCode, 0) << rest.stdoutText;
    EXPECT_TRUE(exists(home / ".local/bin/hermes"));
    EXPECT_EQ(tarnwick({"trash", "list"}).stdoutText, "Tarnwick has nothing in the Trash.\n");
}

TEST_F(CommandLineTest, OllamaModelGoesToTheTrashWithoutOllamaRm) {
    std::string store = home / ".ollama/models";
    std::string digest = std::string(64, 'a');
    writeFile(store + "/manifests/registry.ollama.ai/library/llama3/latest",
              R"({"config":{"digest":"sha256:)" + digest + R"(","size":1},"layers":[]})");
    writeFile(store + "/blobs/sha256-" + digest, "w");
    auto moved = tarnwick({"model", "delete", "llama3", "--trash", "--yes"});
    EXPECT_EQ(moved.exitCode, 0) << moved.stdoutText << moved.stderrText;
    EXPECT_FALSE(exists(home / "ollama-calls")) << "ollama rm cannot be undone";
    EXPECT_FALSE(exists(store + "/blobs/sha256-" + digest));
    EXPECT_TRUE(exists(home / ".local/share/Trash/files/sha256-" + digest));
    EXPECT_TRUE(exists(home / ".local/share/Trash/files/latest"));

    auto restored = tarnwick({"restore"});
    EXPECT_EQ(restored.exitCode, 0) << restored.stdoutText;
    EXPECT_TRUE(exists(store + "/blobs/sha256-" + digest));
    EXPECT_TRUE(exists(store + "/manifests/registry.ollama.ai/library/llama3/latest"));
}

TEST_F(CommandLineTest, TrashEmptyDeletesOnlyTarnwicksEntries) {
    plantHermes(home);
    writeFile(home / ".local/share/Trash/files/theirs", "kept");
    writeFile(home / ".local/share/Trash/info/theirs.trashinfo", "[Trash Info]\nPath=/x/theirs\n");
    ASSERT_EQ(tarnwick({"uninstall", "Hermes", "--trash", "--shield", "off", "--yes"}).exitCode, 0);
    EXPECT_EQ(tarnwick({"trash", "empty", "--older-than", "1", "--yes"}).stdoutText,
              "Tarnwick has nothing in the Trash to empty.\n");
    auto emptied = tarnwick({"trash", "empty", "--yes"});
    EXPECT_EQ(emptied.exitCode, 0) << emptied.stdoutText << emptied.stderrText;
    EXPECT_TRUE(contains(emptied.stdoutText, "Deleted 3 Trash entries")) << emptied.stdoutText;
    EXPECT_EQ(treeSnapshot(home / ".local/share/Trash/files"), std::set<std::string>{"theirs"});
    EXPECT_EQ(tarnwick({"trash", "list"}).stdoutText, "Tarnwick has nothing in the Trash.\n");
}

TEST_F(CommandLineTest, TrashEmptyPlansWithDryRunAndReportsWithJson) {
    plantHermes(home);
    ASSERT_EQ(tarnwick({"uninstall", "Hermes", "--trash", "--shield", "off", "--yes"}).exitCode, 0);
    const std::string trash = home / ".local/share/Trash";
    auto before = detailedSnapshot(trash);

    auto planned = tarnwick({"trash", "empty", "--dry-run", "--json"});
    ASSERT_EQ(planned.exitCode, 0) << planned.stderrText;
    auto targets = nlohmann::json::parse(planned.stdoutText)["plan"]["targets"];
    ASSERT_EQ(targets.size(), 3u) << planned.stdoutText;
    for (const auto& target : targets) {
        EXPECT_TRUE(contains(target["path"].get<std::string>(), trash + "/files/")) << target;
    }
    auto table = tarnwick({"trash", "empty", "--dry-run"});
    EXPECT_EQ(table.exitCode, 0);
    EXPECT_TRUE(contains(table.stdoutText, trash + "/files/hermes")) << table.stdoutText;
    EXPECT_EQ(detailedSnapshot(trash), before) << "a dry run changes nothing";

    auto emptied = tarnwick({"trash", "empty", "--yes", "--json"});
    ASSERT_EQ(emptied.exitCode, 0) << emptied.stderrText;
    auto document = nlohmann::json::parse(emptied.stdoutText);
    EXPECT_EQ(document["plan"]["targets"].size(), 3u);
    EXPECT_TRUE(document.contains("result")) << emptied.stdoutText;
    EXPECT_TRUE(treeSnapshot(trash + "/files").empty());
    for (const char* option : {"--dry-run", "--yes"}) {
        auto nothing = tarnwick({"trash", "empty", option, "--json"});
        EXPECT_EQ(nothing.exitCode, 0) << option << nothing.stderrText;
        EXPECT_EQ(nlohmann::json::parse(nothing.stdoutText)["plan"]["targets"].size(), 0u)
            << nothing.stdoutText;
    }
}

TEST_F(CommandLineTest, ABadRecordIsNamedOnceAndTheRestListsInTheUnitsUsedElsewhere) {
    plantHermes(home);
    ASSERT_EQ(tarnwick({"uninstall", "Hermes", "--trash", "--shield", "off", "--yes"}).exitCode, 0);
    std::string journal = home / ".local/state/tarnwick/trash";
    writeFile(journal + "/7.json", R"({"operation":7,"date":7,"finished":true,"entries":[]})");
    writeFile(journal + "/8.json",
              R"({"operation":8,"date":"2026-01-01T00:00:00","description":"cut","finished":true,)"
              R"("entries":[{"original":"/x/lost","trash":"/t","topdir":"","name":"lost","size":4096,)"
              R"("mirrored":false,"state":"moved"},{"orig)");
    auto listed = tarnwick({"trash", "list"});
    EXPECT_EQ(listed.exitCode, 0) << listed.stderrText;
    const std::string problem =
        "journal record 7 cannot be read: \"date\" is not text; its entries are left in the Trash";
    auto first = listed.stderrText.find(problem);
    EXPECT_NE(first, std::string::npos) << listed.stderrText;
    EXPECT_EQ(listed.stderrText.find(problem, first + 1), std::string::npos) << "said once";
    EXPECT_TRUE(
        contains(listed.stdoutText,
                 "In the Trash, not in the journal (left there):\n  /x/lost \u2192 /t/files/lost (4.1 KB)\n"))
        << listed.stdoutText;
    EXPECT_TRUE(contains(listed.stdoutText, "Uninstall Hermes")) << listed.stdoutText;
    EXPECT_EQ(tarnwick({"restore", "1"}).exitCode, 0) << "the other records go on";
    auto again = tarnwick({"uninstall", "Hermes", "--trash", "--shield", "off", "--yes"});
    EXPECT_EQ(again.exitCode, 0) << again.stdoutText << again.stderrText;
    EXPECT_TRUE(contains(again.stdoutText, "Moved to the Trash (operation 9):")) << again.stdoutText;
}

TEST_F(CommandLineTest, WithoutAJournalNothingMovesAndTheResultSaysWhy) {
    plantHermes(home);
    writeFile(home / ".local/state/tarnwick/trash", "a file where the journal goes");
    const std::string why = "its journal cannot be written (" + home / ".local/state/tarnwick/trash" +
                            ": is a file, not a folder)";
    auto plan = tarnwick({"uninstall", "Hermes", "--trash", "--dry-run"});
    EXPECT_TRUE(contains(plan.stdoutText, why)) << "the plan says it first\n" << plan.stdoutText;
    EXPECT_TRUE(contains(plan.stdoutText, "Total: Moves 0 B in 0 items to the Trash"))
        << "rows that fail count in no total\n"
        << plan.stdoutText;
    auto run = tarnwick({"uninstall", "Hermes", "--trash", "--shield", "off", "--yes"});
    EXPECT_TRUE(contains(run.stdoutText, "Nothing was moved to the Trash: " + why)) << run.stdoutText;
    EXPECT_FALSE(contains(run.stdoutText, "(operation 0)")) << run.stdoutText;
    EXPECT_TRUE(exists(home / ".local/bin/hermes"));
    EXPECT_TRUE(exists(home / ".hermes/vault/master"));
}

}  // namespace
}  // namespace tarnwick::testing
