// The plan on the command line: a dry run lists what a real run then removes, with sizes that add
// up to what the run frees, and changes nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>

#include "cli/CommandLineFixture.h"
#include "support/FakeDockerEngine.h"
#include "support/LockedFolder.h"
#include "support/PlantedModelStores.h"
#include "support/TreeState.h"

namespace tarnwick::testing {
namespace {

using nlohmann::json;

class PlanCommandTest : public CommandLineTest {
protected:
    void plantBoth() {
        plant();
        writeFile(home / ".claude/settings.json", "{}");
        writeFile(home / ".claude/projects/one/log.jsonl", std::string(70000, 'l'));
        writeFile(home / ".local/bin/hermes", "#!/bin/sh\n", 0755);
        writeFile(home / ".hermes/config.yaml", "a: 1");
        writeFile(home / ".hermes/sessions/today.db", std::string(30000, 's'));
        // Two Ollama tags sharing one blob.
        std::string store = home / ".ollama/models";
        std::string shared(64, 'a');
        std::string own(64, 'b');
        writeFile(store + "/blobs/sha256-" + shared, std::string(200000, 'w'));
        writeFile(store + "/blobs/sha256-" + own, std::string(2000, 'o'));
        auto manifest = [&](const std::string& tag, const std::string& layers) {
            writeFile(
                store + "/manifests/registry.ollama.ai/library/llama3/" + tag,
                R"({"config":{"digest":"sha256:)" + own + R"(","size":2000},"layers":[)" + layers + "]}");
        };
        manifest("latest", R"({"digest":"sha256:)" + shared + R"(","size":200000})");
        manifest("8b", R"({"digest":"sha256:)" + shared + R"(","size":200000})");
    }
};

TEST_F(PlanCommandTest, DryRunListsEveryPathARealRunRemovesWithSizesThatAddUpToWhatItFreed) {
    plantBoth();
    scanJson();
    auto before = treeState(home.path());
    auto table = tarnwick({"uninstall", "Claude Code", "Hermes", "--dry-run"});
    // The Shield keeps the credentials, as the plan says: a plan carried out.
    EXPECT_EQ(table.exitCode, 0) << table.stderrText;
    EXPECT_TRUE(contains(table.stdoutText, "SIZE")) << table.stdoutText;
    EXPECT_TRUE(contains(table.stdoutText, "Total: Removes ")) << table.stdoutText;
    EXPECT_TRUE(contains(table.stdoutText, home / ".local/bin/claude")) << table.stdoutText;
    EXPECT_TRUE(contains(table.stdoutText, home / ".claude/.credentials.json")) << table.stdoutText;
    EXPECT_FALSE(contains(table.stdoutText + table.stderrText, "Type this code"));
    auto dry = tarnwick({"uninstall", "Claude Code", "Hermes", "--dry-run", "--json"});
    EXPECT_EQ(dry.exitCode, 0) << dry.stderrText;
    EXPECT_EQ(treeState(home.path()), before) << "a dry run changes nothing";
    EXPECT_FALSE(exists(home / "npm-calls"));

    json plan = json::parse(dry.stdoutText)["plan"];
    std::vector<std::string> removedWhole;
    std::vector<std::string> kept;
    std::set<std::string> credentials;
    std::uint64_t sum = 0;
    for (const auto& target : plan["targets"]) {
        sum += target["removed"]["onDiskBytes"].get<std::uint64_t>();
        if (target["kind"] == "missing") continue;
        if (target["kept"].empty()) removedWhole.push_back(target["path"]);
        for (const auto& entry : target["kept"]) {
            kept.push_back(entry["path"]);
            if (entry["credential"] == true) credentials.insert(entry["path"].get<std::string>());
        }
    }
    EXPECT_EQ(credentials, (std::set<std::string>{home / ".claude/.credentials.json", home / ".hermes/.env",
                                                  home / ".hermes/vault"}));
    EXPECT_FALSE(removedWhole.empty());
    EXPECT_EQ(sum, plan["removed"]["onDiskBytes"].get<std::uint64_t>());

    auto run = tarnwick({"uninstall", "Claude Code", "Hermes", "--yes", "--json"});
    EXPECT_EQ(run.exitCode, 0) << run.stdoutText << run.stderrText;
    json done = json::parse(run.stdoutText);
    for (const auto& path : removedWhole) EXPECT_FALSE(exists(path)) << path;
    for (const auto& path : kept) EXPECT_TRUE(exists(path)) << path;
    EXPECT_EQ(done["result"]["bytesFreed"].get<std::uint64_t>(), sum);
    EXPECT_EQ(done["result"]["status"], "dataRemaining");
    EXPECT_EQ(done["result"]["itemsLeft"], 0);
    EXPECT_TRUE(contains(run.stderrText, "] Freed ")) << run.stderrText;
}

TEST_F(PlanCommandTest, EveryDestructiveCommandHasADryRun) {
    plantBoth();
    scanJson();
    auto before = treeState(home.path());
    auto model = tarnwick({"model", "delete", "llama3:latest", "--dry-run"});
    EXPECT_EQ(model.exitCode, 0) << model.stderrText;
    EXPECT_TRUE(contains(model.stdoutText, "is shared with llama3:8b")) << model.stdoutText;
    EXPECT_TRUE(contains(model.stdoutText, "Runs 'ollama rm -- llama3:latest'")) << model.stdoutText;
    auto self = tarnwick({"self-uninstall", "--dry-run", "--json"});
    // As the run ends: a build that was never installed has nothing of its own to remove.
    EXPECT_EQ(self.exitCode, 1) << self.stderrText;
    EXPECT_EQ(json::parse(self.stdoutText)["plan"]["refusals"].size(), 1U) << self.stdoutText;
    EXPECT_EQ(json::parse(self.stdoutText)["action"], "selfUninstall");
    EXPECT_EQ(treeState(home.path()), before);
    EXPECT_FALSE(exists(home / "ollama-calls"));
}

// ~/.hermes replaced by another folder between the code and its entry: nothing is deleted, the new
// plan gets a new code, and that one carries it out.
TEST_F(PlanCommandTest, AFolderReplacedBetweenTheCodeAndItsEntryDeletesNothingAndAsksAgain) {
    plantBoth();
    std::map<std::string, std::string> moved;
    std::vector<std::string> codes;
    auto answer = [&](ChildControl& child) {
        const std::string marker = "authorize the action: ";
        const std::string& output = child.output();
        size_t at = 0;
        std::vector<std::string> shown;
        while ((at = output.find(marker, at)) != std::string::npos) {
            at += marker.size();
            if (output.find("Code (", at) != std::string::npos) shown.push_back(output.substr(at, 8));
        }
        if (shown.size() <= codes.size()) return;
        if (codes.empty()) {
            ASSERT_EQ(std::rename((home / ".hermes").c_str(), (home / ".hermes-moved").c_str()), 0);
            writeFile(home / ".hermes/config.yaml", "b: 2");
            moved = treeState(home / ".hermes-moved");
        }
        codes.push_back(shown.back());
        child.type(codes.back() + "\n");
    };
    auto run = tarnwick({"uninstall", "Hermes", "--shield", "off"}, ChildTerminal::pseudoTerminal, answer);
    EXPECT_EQ(run.exitCode, 0) << run.stdoutText;
    ASSERT_EQ(codes.size(), 2U) << run.stdoutText;
    EXPECT_NE(codes[0], codes[1]);
    EXPECT_TRUE(contains(run.stdoutText, "The selection changed since the code was shown")) << run.stdoutText;
    EXPECT_EQ(treeState(home / ".hermes-moved"), moved) << "the folder the first code was shown for stays";
    EXPECT_FALSE(exists(home / ".hermes"));
    EXPECT_FALSE(exists(home / ".local/bin/hermes"));
}

TEST_F(PlanCommandTest, AModelThatCannotBeDeletedIsRefusedBeforeAnyCode) {
    std::string folder = home / ".ollama/models";
    plantBoth();
    // Neither an ollama to ask nor a folder this process may change.
    removeTree(home / ".local/bin/ollama");
    std::string manifests = folder + "/manifests/registry.ollama.ai/library/llama3";
    auto refused = [&] {
        LockedFolder locked(manifests);
        if (!locked.locked()) return std::optional<CommandResult>();
        return std::optional(tarnwick({"model", "delete", "llama3:latest"}, ChildTerminal::pseudoTerminal));
    }();
    if (!refused) GTEST_SKIP() << "this file system cannot lock a folder against this process";
    EXPECT_EQ(refused->exitCode, 1) << refused->stdoutText;
    EXPECT_TRUE(contains(refused->stdoutText, "cannot delete llama3:latest: ")) << refused->stdoutText;
    EXPECT_FALSE(contains(refused->stdoutText, "Type this code"));
    EXPECT_TRUE(exists(manifests + "/latest"));
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The console lines from the operation's first one on, the scan before it left out.
std::string operationLines(const std::string& console, const std::string& first) {
    size_t at = console.find(first);
    return at == std::string::npos ? std::string() : console.substr(at);
}

// A dry run, then the run: the same exit status, the items the plan counts are the items the run
// removes (and its console says), the bytes it frees are those it freed; to the Trash nothing is
// freed and no line of the operation says so.
TEST_F(PlanCommandTest, PlanAndRunAgreeInEveryFigure) {
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::function<void(const std::string& home)> plant;
        bool trash;
        const char* firstLine;
    } cases[] = {
        {"Hermes with the Shield on, its tool inside the data the Shield keeps",
         {"uninstall", "Hermes"},
         [](const std::string& h) {
             writeFile(h + "/.hermes/hermes-agent/venv/bin/hermes", "#!/bin/sh\n", 0755);
             writeFile(h + "/.hermes/.env", "KEY=secret");
             writeFile(h + "/.hermes/config.yaml", "a: 1");
         },
         false,
         "=== Starting Application Uninstallation ==="},
        {"Hermes to the Trash",
         {"uninstall", "Hermes", "--shield", "off", "--trash"},
         [](const std::string& h) {
             writeFile(h + "/.local/bin/hermes", "#!/bin/sh\n", 0755);
             writeFile(h + "/.hermes/sessions/today.db", std::string(30000, 's'));
         },
         true,
         "=== Starting Application Uninstallation ==="},
        {"Hermes to the Trash with the Shield on, a folder of it moved whole",
         {"uninstall", "Hermes", "--trash"},
         [](const std::string& h) {
             writeFile(h + "/.local/bin/hermes", "#!/bin/sh\n", 0755);
             writeFile(h + "/.hermes/.env", "KEY=secret");
             // Uncertain data stays; folders that hold none go whole.
             makeDirectories(h + "/.hermes/sessions/2026/01");
         },
         true,
         "=== Starting Application Uninstallation ==="},
        {"A HuggingFace revision no ref points to: a folder, its links and its blobs",
         {"reclaim", "clean", "hf-revisions"},
         [](const std::string& h) {
             PlantedHubRepository repo(h + "/.cache/huggingface/hub/models--org--repo");
             const std::string kept(40, '1'), old(40, '2');
             repo.file(kept, "model.bin", "b1", "kept weights");
             repo.file(old, "model.bin", "b2", std::string(9000, 'o'));
             repo.file(old, "tokenizer.json", "b3", "{}");
             repo.ref("main", kept);
         },
         false,
         "=== Reclaiming space"},
        {"Unused Ollama blobs to the Trash",
         {"reclaim", "clean", "ollama-orphans", "--trash"},
         [](const std::string& h) {
             PlantedOllamaStore store(h + "/.ollama/models");
             store.manifest("m", "latest", store.blob("config"), {});
             (void)store.blob(std::string(50000, 'o'));
         },
         true,
         "=== Moving unused model data to the Trash"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* planted : {".hermes", ".local/bin/hermes", ".ollama", ".cache"})
            removeTree(home / planted);
        c.plant(home.path());
        auto arguments = c.arguments;
        arguments.insert(arguments.end(), {"--dry-run", "--json"});
        auto dry = tarnwick(arguments);
        auto table = c.arguments;
        table.push_back("--dry-run");
        auto shown = tarnwick(table);
        arguments = c.arguments;
        arguments.insert(arguments.end(), {"--yes", "--json"});
        auto run = tarnwick(arguments);
        EXPECT_EQ(dry.exitCode, run.exitCode) << dry.stdoutText << run.stdoutText << run.stderrText;
        json plan = json::parse(dry.stdoutText)["plan"];
        json result = json::parse(run.stdoutText)["result"];
        std::uint64_t items = plan["removed"]["items"];
        EXPECT_GT(items, 0U);
        EXPECT_EQ(result["itemsRemoved"].get<std::uint64_t>(), items) << run.stdoutText;
        std::string console = operationLines(run.stderrText, c.firstLine);
        EXPECT_FALSE(console.empty()) << run.stderrText;
        // The count the console gives: "Removed N filesystem items …" or "… from N item(s)".
        size_t removedAt = console.find("] Removed ");
        if (removedAt != std::string::npos &&
            console.find(" filesystem items", removedAt) != std::string::npos) {
            EXPECT_EQ(std::stoull(console.substr(removedAt + 10)), items) << console;
        }
        size_t fromAt = console.find(" bytes) from ");
        if (fromAt != std::string::npos) {
            EXPECT_EQ(std::stoull(console.substr(fromAt + 13)), items) << console;
        }
        EXPECT_TRUE(removedAt != std::string::npos || fromAt != std::string::npos) << console;
        if (c.trash) {
            EXPECT_EQ(result["bytesFreed"].get<std::uint64_t>(), 0U);
            EXPECT_EQ(result["bytesMoved"].get<std::uint64_t>(),
                      plan["removed"]["onDiskBytes"].get<std::uint64_t>());
            EXPECT_EQ(plan["freesOnDiskBytes"].get<std::uint64_t>(), 0U);
            for (const std::string& said :
                 {result["title"].get<std::string>(), result["message"].get<std::string>(), console,
                  shown.stdoutText}) {
                EXPECT_EQ(lowered(said).find("free"), std::string::npos) << said;
                EXPECT_EQ(lowered(said).find("reclaim"), std::string::npos) << said;
            }
        } else {
            EXPECT_EQ(result["bytesFreed"].get<std::uint64_t>(),
                      plan["freesOnDiskBytes"].get<std::uint64_t>());
            EXPECT_EQ(result["bytesMoved"].get<std::uint64_t>(), 0U);
        }
    }
}

// `ollama rm` is asked first; what it leaves on disk is not freed, whatever the plan expected.
TEST_F(PlanCommandTest, FreedAfterOllamaRmCountsOnlyWhatLeftTheDisk) {
    const struct {
        const char* name;
        bool ollamaRemoves;
    } cases[] = {{"an ollama that removes nothing", false}, {"an ollama that removes the model", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string store = home / ".ollama/models";
        removeTree(store);
        PlantedOllamaStore planted(store);
        std::string own = planted.blob(std::string(40000, 'w'));
        std::string manifest = planted.manifest("llama3", "latest", planted.blob("config"), {own});
        std::vector<std::string> files{manifest, planted.blobPath(own)};
        std::string removal = c.ollamaRemoves ? "/bin/rm -f \"" + files[0] + "\" \"" + files[1] + "\"\n" : "";
        writeFile(home / ".local/bin/ollama", "#!/bin/sh\n" + removal + "exit 0\n", 0755);
        std::map<std::string, std::uint64_t> blocks;
        for (const auto& path : files) {
            struct stat info;
            ASSERT_EQ(lstat(path.c_str(), &info), 0) << path;
            blocks[path] = static_cast<std::uint64_t>(info.st_blocks) * 512U;
        }
        auto run = tarnwick({"model", "delete", "llama3:latest", "--yes", "--json"});
        ASSERT_EQ(run.exitCode, 0) << run.stdoutText << run.stderrText;
        std::uint64_t gone = 0;
        for (const auto& [path, bytes] : blocks) {
            if (!exists(path)) gone += bytes;
        }
        EXPECT_EQ(exists(files[1]), !c.ollamaRemoves);
        json result = json::parse(run.stdoutText)["result"];
        EXPECT_EQ(result["bytesFreed"].get<std::uint64_t>(), gone) << run.stdoutText;
        EXPECT_EQ(result["itemsRemoved"].get<std::uint64_t>(), c.ollamaRemoves ? 2U : 1U) << run.stdoutText;
    }
}

// An image a container uses is planned as the run will treat it: refused, with the run's reason,
// and the dry run ends with the run's status.
TEST_F(PlanCommandTest, AnImageInUseIsPlannedAsRefused) {
    auto client = FakeDockerEngine::realClient();
    if (!client) GTEST_SKIP() << "no docker client on this machine";
    makeDirectories(root + "/usr/local/bin");
    std::filesystem::create_symlink(*client, root + "/usr/local/bin/docker");
    FakeDockerEngine engine(home.path(), fakeEngineState());
    ASSERT_TRUE(engine.started());
    auto docker = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), {"--root", root});
        return runTarnwick(
            TARNWICK_CLI_PATH,
            {std::move(arguments), home.path(), ChildTerminal::none, {{"DOCKER_HOST", engine.host()}}, {}});
    };
    const std::string used = "sha256:" + std::string(64, 'a');
    auto dry = docker({"image", "rm", used, "--dry-run", "--json"});
    auto table = docker({"image", "rm", used, "--dry-run"});
    auto run = docker({"image", "rm", used, "--yes", "--json"});
    EXPECT_EQ(run.exitCode, 1) << run.stdoutText << run.stderrText;
    EXPECT_EQ(dry.exitCode, run.exitCode) << dry.stdoutText;
    const std::string reason = "Image " + used + " is used by a container; it was not removed.";
    json target = json::parse(dry.stdoutText)["plan"]["targets"][0];
    EXPECT_EQ(target["refused"], reason) << dry.stdoutText;
    EXPECT_EQ(target["removed"]["items"], 0) << dry.stdoutText;
    EXPECT_TRUE(contains(table.stdoutText, "refused")) << table.stdoutText;
    EXPECT_TRUE(contains(table.stdoutText, reason)) << table.stdoutText;
    EXPECT_EQ(json::parse(run.stdoutText)["result"]["message"], reason) << run.stdoutText;
}

// The plan frees what removing the image frees: all of an image no other shares, to the byte,
// and only its own part of one that shares layers.
TEST_F(PlanCommandTest, AnImagePlanFreesItsUniqueSize) {
    auto client = FakeDockerEngine::realClient();
    if (!client) GTEST_SKIP() << "no docker client on this machine";
    makeDirectories(root + "/usr/local/bin");
    std::filesystem::create_symlink(*client, root + "/usr/local/bin/docker");
    FakeDockerEngine engine(home.path(), fakeEngineState());
    ASSERT_TRUE(engine.started());
    auto dryRun = [&](const std::string& image) {
        return runTarnwick(TARNWICK_CLI_PATH, {{"image", "rm", image, "--dry-run", "--json", "--root", root},
                                               home.path(),
                                               ChildTerminal::none,
                                               {{"DOCKER_HOST", engine.host()}},
                                               {}});
    };
    auto untagged = dryRun("sha256:" + std::string(64, 'c'));
    json target = json::parse(untagged.stdoutText)["plan"]["targets"][0];
    EXPECT_EQ(target["removed"]["apparentBytes"], 1200000) << untagged.stdoutText;
    auto sharing = dryRun("tool:2");
    target = json::parse(sharing.stdoutText)["plan"]["targets"][0];
    EXPECT_EQ(target["removed"]["apparentBytes"], 2000000) << sharing.stdoutText;
    EXPECT_TRUE(contains(sharing.stdoutText, "≈2 MB of 5MB; ≈3 MB is shared with other images"))
        << sharing.stdoutText;
}

}  // namespace
}  // namespace tarnwick::testing
