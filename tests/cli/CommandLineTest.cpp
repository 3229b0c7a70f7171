// The tarnwick executable as a child process, on a scratch HOME with fake npm and ollama programs
// and a scratch system root.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "cli/CommandLineFixture.h"

namespace tarnwick::testing {
namespace {

// Keeping the credentials was the plan: the run did what it said.
TEST_F(CommandLineTest, ShieldOnKeepsCredentialsAndExitsComplete) {
    plant();
    auto result = tarnwick({"uninstall", "Claude Code", "Hermes", "--yes"});
    EXPECT_EQ(result.exitCode, 0) << result.stdoutText << result.stderrText;
    for (const char* kept : {".claude/.credentials.json", ".hermes/.env", ".hermes/vault/master"}) {
        EXPECT_TRUE(exists(home / kept)) << kept;
    }
    EXPECT_TRUE(contains(result.stdoutText, "DATA REMAINS\nUninstallation Completed with Data Remaining\n"));
    EXPECT_TRUE(contains(result.stderrText, "] [Safety Shield] Preserved: " + home / ".hermes/vault\n"));
    EXPECT_TRUE(contains(result.stdoutText, "Hermes: " + home / ".hermes (2 kept items inside)\n"))
        << result.stdoutText;
    EXPECT_FALSE(exists(home / ".local/bin/claude"));
    EXPECT_TRUE(exists(home / "npm-calls"));

    auto inventory = scanJson();
    EXPECT_EQ(status(inventory, "Hermes"), "dataRemains");
    EXPECT_EQ(status(inventory, "Claude Code"), "dataRemains");
    EXPECT_EQ(status(inventory, "Gemini"), "notFound");
    ASSERT_EQ(inventory["models"].size(), 1u);
    EXPECT_EQ(inventory["models"][0]["name"], "llama3:latest");
    EXPECT_EQ(inventory["models"][0]["sizeBytes"], 3);
    EXPECT_TRUE(inventory["containers"].is_array());
    EXPECT_TRUE(inventory["docker"]["statusMessage"].is_string());
}

TEST_F(CommandLineTest, ScanJsonGivesEveryDetectedApplicationItsSizeOnDisk) {
    plant();
    writeFile(home / ".hermes/big", std::string(50000, 'b'));
    auto inventory = scanJson();
    std::map<std::string, nlohmann::json> sizes;
    for (const auto& app : inventory["applications"]) {
        ASSERT_TRUE(app["sizeBytes"].is_number_integer() || app["sizeBytes"].is_null()) << app.dump();
        sizes[app["name"].get<std::string>()] = app["sizeBytes"];
    }
    EXPECT_GE(sizes["Hermes"].get<int64_t>(), 50000);
    EXPECT_GT(sizes["Claude Code"].get<int64_t>(), 0);
    EXPECT_TRUE(sizes["Gemini"].is_null()) << "not found, not sized: unknown, not 0";
    ASSERT_EQ(inventory["models"].size(), 1u);
    EXPECT_TRUE(inventory["models"][0]["sizeBytes"].is_number_integer());
    EXPECT_TRUE(inventory["models"][0]["ownSizeBytes"].is_null()) << "it shares no blob";
}

TEST_F(CommandLineTest, ShieldOffRemovesEverything) {
    plant();
    auto result = tarnwick({"uninstall", "Claude Code (CLI)", "Hermes", "--shield", "off", "--yes"});
    EXPECT_EQ(result.exitCode, 0) << result.stdoutText;
    EXPECT_FALSE(exists(home / ".claude"));
    EXPECT_FALSE(exists(home / ".hermes"));
    EXPECT_TRUE(contains(result.stdoutText, "COMPLETE\nUninstallation Completed\n"));
}

// The catalogue's /usr/local/bin/claude and the children's search path both lie under the root:
// the npm planted there runs instead of the one in the home.
TEST_F(CommandLineTest, SystemLocationsAndSearchPathAreUnderTheRoot) {
    plant();
    writeFile(root + "/usr/local/bin/claude", "#!/bin/sh\n", 0755);
    writeFile(root + "/usr/local/bin/npm", "#!/bin/sh\necho \"$@\" >> \"$HOME/rooted-npm-calls\"\nexit 0\n",
              0755);
    EXPECT_EQ(status(scanJson(), "Claude Code"), "installed");

    auto result = tarnwick({"uninstall", "Claude Code", "--yes"});
    EXPECT_EQ(result.exitCode, 0) << result.stdoutText << result.stderrText;
    EXPECT_FALSE(exists(root + "/usr/local/bin/claude"));
    EXPECT_FALSE(exists(home / ".local/bin/claude"));
    EXPECT_TRUE(exists(home / ".claude/.credentials.json"));
    EXPECT_TRUE(exists(root + "/usr/local/bin/npm"));
    EXPECT_EQ(fileText(home / "rooted-npm-calls"),
              "uninstall -g --prefix " + root + "/usr/local @anthropic-ai/claude-code\n")
        << "npm works on the root's prefix, not on the one of the node that runs it";
    EXPECT_FALSE(exists(home / "npm-calls")) << "the home's npm comes after the root's on the search path";
}

TEST_F(CommandLineTest, RootIsTakenBeforeOrAfterTheCommand) {
    writeFile(root + "/usr/local/bin/claude", "#!/bin/sh\n", 0755);
    const std::vector<std::vector<std::string>> placements = {
        {"--root", root, "scan", "--json"},
        {"scan", "--json", "--root", root},
        {"scan", "--root=" + root, "--json"},
    };
    for (const auto& arguments : placements) {
        auto result = tarnwickAsGiven(arguments);
        ASSERT_EQ(result.exitCode, 0) << arguments[0] << result.stderrText;
        EXPECT_EQ(status(nlohmann::json::parse(result.stdoutText), "Claude Code"), "installed")
            << arguments[0];
    }
    const std::vector<std::vector<std::string>> nested = {
        {"model", "--root", root, "delete", "nothing", "--yes"},
        {"model", "delete", "nothing", "--root", root, "--yes"},
    };
    for (const auto& arguments : nested) {
        auto result = tarnwickAsGiven(arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(contains(result.stderrText, "no model named 'nothing'")) << result.stderrText;
    }
}

TEST_F(CommandLineTest, UnusableRootIsAUsageError) {
    writeFile(system / "a-file");
    const struct {
        const char* name;
        std::string root;
        std::string message;
    } cases[] = {
        {"missing folder", system / "missing", "tarnwick: --root: " + system / "missing" + ": No such file"},
        {"a file", system / "a-file", "tarnwick: --root: " + system / "a-file" + ": Not a directory"},
    };
    for (const auto& c : cases) {
        for (const auto& arguments : std::vector<std::vector<std::string>>{
                 {"scan", "--root", c.root}, {"uninstall", "Hermes", "--yes", "--root", c.root}}) {
            auto result = tarnwickAsGiven(arguments);
            EXPECT_EQ(result.exitCode, 2) << c.name << " " << arguments[0];
            EXPECT_TRUE(contains(result.stderrText, c.message)) << c.name << ": " << result.stderrText;
            EXPECT_TRUE(result.stdoutText.empty()) << c.name << ": nothing ran";
        }
    }
}

TEST_F(CommandLineTest, ChildWithoutAScratchRootIsNeverStarted) {
    const struct {
        const char* name;
        std::vector<std::string> arguments;
    } cases[] = {
        {"no root", {"scan"}},
        {"the real root", {"scan", "--root", "/"}},
        {"the real root, joined", {"scan", "--root=/"}},
        {"root without a folder", {"scan", "--root"}},
        {"root outside the scratch home", {"scan", "--root", "/usr"}},
        {"root climbing out", {"scan", "--root", scratchHome() + "/../.."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandResult result;
        EXPECT_NONFATAL_FAILURE(result = tarnwickAsGiven(c.arguments), "tarnwick not started");
        EXPECT_TRUE(result.launchError.has_value()) << c.name;
        EXPECT_EQ(result.exitCode, -1) << c.name;
    }
    CommandResult outside;
    EXPECT_NONFATAL_FAILURE(outside = runTarnwick(TARNWICK_CLI_PATH, {{"scan", "--root", root}, "/root"}),
                            "HOME /root is not inside the scratch home");
}

TEST_F(CommandLineTest, ModelDeleteThroughTheFakeOllama) {
    plant();
    std::string manifest = home / ".ollama/models/manifests/registry.ollama.ai/library/llama3/latest";
    writeFile(home / "ollama-fails");
    auto failed = tarnwick({"model", "delete", "llama3:latest", "--yes"});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(
        contains(failed.stdoutText, "Ollama could not remove llama3:latest: Error: ollama is not running"));
    EXPECT_TRUE(exists(manifest));

    removeTree(home / "ollama-fails");
    auto removed = tarnwick({"model", "delete", manifest, "--yes"});
    EXPECT_EQ(removed.exitCode, 0) << removed.stdoutText;
    EXPECT_FALSE(exists(manifest));
    EXPECT_TRUE(contains(removed.stdoutText, "Removed llama3:latest from Ollama."));
}

TEST_F(CommandLineTest, WithoutATerminalNothingIsDeletedUnlessYes) {
    plant();
    scanJson();  // writes the completion cache, the one file a refused command writes too
    auto before = treeSnapshot(home.path());
    auto result = tarnwick({"uninstall", "Hermes", "--shield", "off"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(contains(result.stderrText, "needs the confirmation code typed at a terminal"));
    auto model = tarnwick({"model", "delete", "llama3:latest"});
    EXPECT_EQ(model.exitCode, 2);
    EXPECT_EQ(treeSnapshot(home.path()), before);
}

TEST_F(CommandLineTest, UsageErrorsListWhatCanBeChosen) {
    plant();
    auto unknown = tarnwick({"uninstall", "Nonexistent", "--yes"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(contains(unknown.stderrText,
                         "'Nonexistent' is not a detected application; 'tarnwick app list' lists them"))
        << unknown.stderrText;
    auto near = tarnwick({"uninstall", "olama", "--yes"});
    EXPECT_EQ(near.exitCode, 2);
    EXPECT_TRUE(contains(near.stderrText, "'olama' is not a detected application; did you mean 'Ollama'"))
        << near.stderrText;
    EXPECT_EQ(tarnwick({"uninstall", "Gemini", "--yes"}).exitCode, 2) << "known but not detected";
    auto model = tarnwick({"model", "delete", "llama4", "--yes"});
    EXPECT_EQ(model.exitCode, 2);
    EXPECT_TRUE(contains(model.stderrText, "no model named 'llama4'; did you mean 'llama3'?"))
        << model.stderrText;
    const std::string error = model.stderrText.substr(model.stderrText.find("tarnwick: "));
    EXPECT_EQ(error.find(home.path()), std::string::npos) << "no path is listed: " << error;
    EXPECT_EQ(tarnwick({"uninstall"}).exitCode, 2);
    EXPECT_EQ(tarnwick({"uninstall", "Hermes", "--shield", "maybe"}).exitCode, 2);
    auto help = tarnwick({"model", "delete", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(contains(help.stdoutText, "Example: tarnwick model delete"));
    EXPECT_TRUE(contains(help.stdoutText, "--root")) << help.stdoutText;
    EXPECT_TRUE(exists(home / ".hermes/.env"));
}

// Answers each code prompt with `answers` in turn, where "!" stands for the code shown and any
// other text is typed as it is.
std::function<void(ChildControl&)> answering(std::vector<std::string> answers) {
    struct State {
        size_t answered = 0;
        size_t searchFrom = 0;
    };
    return [answers = std::move(answers), state = std::make_shared<State>()](ChildControl& child) {
        const std::string& output = child.output();
        const std::string marker = "authorize the action: ";
        // The prompt follows the code; before it, "Claude Code (CLI)" may stand in the console.
        auto shown = output.find(marker);
        if (shown == std::string::npos) return;
        auto prompt = output.find("Code (", std::max(state->searchFrom, shown));
        if (prompt == std::string::npos || state->answered >= answers.size()) return;
        std::string answer = answers[state->answered++];
        if (answer == "!") {
            auto at = output.find(marker);
            ASSERT_NE(at, std::string::npos) << output;
            answer = output.substr(at + marker.size(), 8);
        }
        child.type(answer + "\n");
        state->searchFrom = prompt + 1;
    };
}

TEST_F(CommandLineTest, CodeTypedAtTheTerminalWrongThenRight) {
    plant();
    auto run = tarnwick({"uninstall", "Hermes", "--shield", "off"}, ChildTerminal::pseudoTerminal,
                        answering({"1234", "abc", "!"}));
    EXPECT_EQ(run.exitCode, 0) << run.stdoutText;
    EXPECT_TRUE(contains(run.stdoutText, "Uninstall 1 Application?"));
    EXPECT_TRUE(contains(run.stdoutText, "That code does not match."));
    EXPECT_FALSE(exists(home / ".hermes"));
}

TEST_F(CommandLineTest, ThreeWrongCodesCancel) {
    plant();
    auto run = tarnwick({"uninstall", "Hermes", "--shield", "off"}, ChildTerminal::pseudoTerminal,
                        answering({"1", "2", "3"}));
    EXPECT_EQ(run.exitCode, 2) << run.stdoutText;
    EXPECT_TRUE(exists(home / ".hermes/.env"));
}

// An installed copy of the app, made of the command itself inside a bundle under the root.
TEST_F(CommandLineTest, SelfUninstallPrintsWhatItRemoved) {
    std::string bundle = root + "/Applications/Tarnwick.app";
    std::string executable = bundle + "/Contents/MacOS/tarnwick";
    makeDirectories(bundle + "/Contents/MacOS");
    std::filesystem::copy_file(TARNWICK_CLI_PATH, executable);
    writeFile(bundle + "/Contents/Info.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
              "<key>CFBundleIdentifier</key><string>com.user.Tarnwick</string></dict></plist>\n");
    writeFile(home / "Library/Caches/com.user.Tarnwick/cache.db");

    auto notInstalled = tarnwick({"self-uninstall", "--yes"});
    EXPECT_EQ(notInstalled.exitCode, 1) << notInstalled.stdoutText;
    EXPECT_TRUE(contains(notInstalled.stdoutText, "ERRORS\nSelf-Uninstall Failed\n"));
    EXPECT_TRUE(exists(home / "Library/Caches/com.user.Tarnwick"));

    auto result =
        tarnwickAsGiven({"self-uninstall", "--yes", "--root", root}, ChildTerminal::none, {}, executable);
    EXPECT_EQ(result.exitCode, 0) << result.stdoutText << result.stderrText;
    // What the engine removed, in its order: the data before the bundle.
    EXPECT_TRUE(contains(result.stdoutText, "COMPLETE\nTarnwick Uninstalled\nRemoved: " +
                                                home / "Library/Caches/com.user.Tarnwick, " + bundle + "\n"))
        << result.stdoutText;
    EXPECT_FALSE(exists(bundle));
    EXPECT_FALSE(exists(home / "Library/Caches/com.user.Tarnwick"));
}

}  // namespace
}  // namespace tarnwick::testing
