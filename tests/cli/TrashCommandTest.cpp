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
    EXPECT_EQ(moved.exitCode, 3) << moved.stdoutText << moved.stderrText;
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
    EXPECT_EQ(tarnwick({"restore"}).exitCode, 1) << "nothing left to restore";
}

TEST_F(CommandLineTest, PlanSaysWhatGoesToTheTrashAndMakesNoTrash) {
    plantHermes(home);
    auto planned = tarnwick({"uninstall", "Hermes", "--trash", "--dry-run", "--json"});
    // As the run ends: the Shield keeps Hermes's credentials.
    ASSERT_EQ(planned.exitCode, 3) << planned.stderrText;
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

TEST_F(CommandLineTest, RestoreRefusesAnOccupiedOriginalAndMovesNothing) {
    plantHermes(home);
    ASSERT_EQ(tarnwick({"uninstall", "Hermes", "--trash", "--shield", "off", "--yes"}).exitCode, 0);
    writeFile(home / ".local/bin/hermes", "a new one");
    auto refused = tarnwick({"restore", "1"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(contains(refused.stdoutText, home / ".local/bin/hermes: is occupied; move it away first\n"))
        << refused.stdoutText;
    EXPECT_TRUE(contains(refused.stdoutText, "Nothing was restored.")) << refused.stdoutText;
    EXPECT_FALSE(exists(home / ".hermes"));

    auto one = tarnwick({"restore", home / ".hermes"});
    EXPECT_EQ(one.exitCode, 0) << one.stdoutText;
    EXPECT_TRUE(exists(home / ".hermes/vault/master"));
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

}  // namespace
}  // namespace tarnwick::testing
