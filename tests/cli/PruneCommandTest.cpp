/*
 * Runs the tarnwick executable's prune command against planted Ollama and hub stores and checks
 * both its JSON decisions and what stays on disk. The fixture gives files controlled ages and puts
 * a different protection on several of them, so a test can tell an entry that is too recent from
 * one that is old but protected. Dry runs come before the real prune within a test, and a listing
 * of the stores taken beforehand shows whether anything changed. Expected names and paths are
 * rebuilt from the digests and names that the fixture recorded while planting.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "support/PipedChild.h"
#include "support/PlantedModelStores.h"
#include "support/ScratchHome.h"
#include "support/TarnwickChild.h"
#include "support/TreeSnapshot.h"

namespace tarnwick::testing {
namespace {

constexpr long kDay = 86400;

// Three Ollama models (one loaded in a running Ollama), an orphaned blob, and three hub
// repositories (one pinned, one whose blob a process holds open), last used long ago but one.
class PruneCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        makeDirectories(root);
        // An Ollama that answers (in shell builtins: the search path's system folders lie under the root)
        // `ollama ps` with what $HOME/ollama-ps holds.
        writeFile(home / ".local/bin/ollama",
                  "#!/bin/sh\nif [ \"$1\" = ps ]; then\n  printf 'NAME  ID  SIZE  PROCESSOR  UNTIL\\n'\n"
                  "  while IFS= read -r line; do printf '%s\\n' \"$line\"; done < \"$HOME/ollama-ps\"\n  "
                  "exit 0\nfi\necho \"$@\" >> \"$HOME/ollama-calls\"\n",
                  0755);
        // The first column must equal the model's name with its tag. At 300 days this model is
        // past the 90-day limit, so only this line keeps it from being pruned.
        writeFile(home / "ollama-ps", "loaded:latest  365c0bd3c000  6.7 GB  100% GPU  4 minutes from now\n");
        ollamaModel("old", "weights of old", 200);
        ollamaModel("loaded", "weights of loaded", 300);
        ollamaModel("fresh", "weights of fresh", 200);
        // Written long ago, read yesterday.
        touchAccess(ollama.blobPath(layers["fresh"]), kDay);
        // Never backdated, yet expected among the removals of a 90-day policy: an orphan goes as a
        // finding, not because of its age.
        orphan = ollama.blob("a layer no manifest names");
        // By age the order is pinned (400 days), old (300), held (250). The pinned one would
        // therefore go first if its pin were ignored.
        hubModel("old", std::string(3000, 'o'), 300);
        hubModel("held", std::string(2000, 'h'), 250);
        hubModel("pinned", std::string(1000, 'p'), 400);
        writeFile(home / ".config/tarnwick/keep", "# never pruned\norg/pin*\n");
    }

    // The config text contains the model's name, so no two models share a config blob. Backdating
    // comes last because writing a file sets its times to now.
    void ollamaModel(const std::string& name, const std::string& weights, long days) {
        std::string config = ollama.blob("config of " + name);
        layers[name] = ollama.blob(weights);
        std::string manifest = ollama.manifest(name, "latest", config, {layers[name]});
        for (const auto& path : {manifest, ollama.blobPath(config), ollama.blobPath(layers[name])})
            backdate(path, days * kDay);
    }
    // The repository object is gone when this returns, while the tests go on using the files it
    // planted.
    void hubModel(const std::string& name, const std::string& weights, long days) {
        PlantedHubRepository repo(hub + "/models--org--" + name);
        repo.file(revision, "model.safetensors", "blob-" + name, weights);
        repo.ref("main", revision);
        backdate(repo.blobPath("blob-" + name), days * kDay);
        backdate(repo.folder() + "/refs/main", days * kDay);
    }
    // Rebuilds the blob's path from the naming used in hubModel; the two must change together.
    std::string hubBlob(const std::string& name) const {
        return hub + "/models--org--" + name + "/blobs/blob-" + name;
    }

    CommandResult run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "prune");
        arguments.insert(arguments.end(), {"--quiet", "--root", root});
        return runTarnwick(TARNWICK_CLI_PATH,
                           {std::move(arguments), home.path(), ChildTerminal::none, {}, {}});
    }
    // What each decision of the document says, by name.
    static std::map<std::string, std::string> decisions(const nlohmann::json& document) {
        std::map<std::string, std::string> found;
        for (const auto& decision : document["decisions"])
            found[decision["name"].get<std::string>()] = decision["decision"].get<std::string>();
        return found;
    }
    // Keeps the document's order, which the tests compare, whereas decisions() sorts by name and
    // keeps only the last of two equal names.
    static std::vector<std::string> removed(const nlohmann::json& document) {
        std::vector<std::string> names;
        for (const auto& decision : document["decisions"]) {
            if (decision["decision"] == "remove") names.push_back(decision["name"]);
        }
        return names;
    }
    // Every entry of the stores with its size and times, read without opening a file: reading one
    // would move its access time, the last use the policy goes by.
    std::map<std::string, std::string> stores() {
        std::map<std::string, std::string> found;
        for (const auto& folder : {ollama.folder(), hub}) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
                // lstat describes a link itself, so a snapshot link is not recorded with the size
                // and times of the blob it points to.
                struct stat info;
                if (lstat(entry.path().c_str(), &info) != 0) continue;
                // The scan reads manifests and refs (their access times move); weights it never reads.
                bool weights = entry.path().string().find("/blobs/") != std::string::npos;
                std::string shown = "folder";
                // Folders are recorded without times, so a folder whose time moved does not count
                // as a change. An entry added or removed still shows as a key added or missing.
                if (!S_ISDIR(info.st_mode)) {
                    shown = std::to_string(info.st_size);
                    shown.append(" ").append(std::to_string(info.st_mtime));
                    if (weights) shown.append(" ").append(std::to_string(info.st_atime));
                }
                found[entry.path().string()] = shown;
            }
        }
        return found;
    }

    // The two scratch directories must stay declared before root, ollama and hub, whose
    // initialisers use them; members are initialised in order of declaration.
    ScratchDirectory home{"home"};
    ScratchDirectory system{"system"};
    std::string root = system / "root";
    PlantedOllamaStore ollama{home / ".ollama/models"};
    std::string hub = home / ".cache/huggingface/hub";
    const std::string revision = std::string(40, 'a');
    // From model name to the digest of its weights, filled by ollamaModel. Looking up a name never
    // planted yields an empty digest instead of an error.
    std::map<std::string, std::string> layers;
    std::string orphan;
};

TEST_F(PruneCommandTest, UnusedForKeepsPinnedLoadedHeldAndRecentAndADryRunChangesNothing) {
    // With sh -c the first argument after the script is $0, here the blob's path. The shell opens
    // it on descriptor 3 without reading it, so its access time stays old, then blocks in read.
    // The holder stays in scope until the test ends, so the real prune meets the open file too.
    PipedChild holder({"/bin/sh", "-c", "exec 3< \"$0\"; echo ready; read line", hubBlob("held")});
    // "ready" is printed after the open, so waiting for it rules out a prune that starts before
    // the file is held.
    ASSERT_EQ(holder.firstLine(), "ready");
    auto before = stores();
    auto dry = run({"--unused-for", "90d", "--dry-run", "--json"});
    ASSERT_EQ(dry.exitCode, 0) << dry.diagnostic();
    auto document = nlohmann::json::parse(dry.stdoutText);
    EXPECT_EQ(document["schemaVersion"], 2);
    EXPECT_EQ(document["document"], "prune");
    EXPECT_TRUE(document.contains("tarnwickVersion"));
    std::string orphanFinding = "Blob " + orphan.substr(0, 12) + " in " + ollama.folder();
    // The finding first, then the models oldest first.
    EXPECT_EQ(removed(document), (std::vector<std::string>{orphanFinding, "org/old", "old:latest"}))
        << document.dump(2);
    auto decided = decisions(document);
    // The first three are 400, 250 and 300 days old, so the policy alone would take them. fresh
    // was written 200 days ago but read one day ago, so it falls outside the policy and needs no
    // protection.
    EXPECT_EQ(decided["org/pinned"], "pinned");
    EXPECT_EQ(decided["org/held"], "inUse");
    EXPECT_EQ(decided["loaded:latest"], "inUse");
    EXPECT_EQ(decided["fresh:latest"], "notSelected");
    for (const auto& decision : document["decisions"]) {
        if (decision["name"] == "org/held") {
            EXPECT_EQ(decision["reason"], "in use: a process holds " + hubBlob("held") + " open");
        }
        if (decision["name"] == "loaded:latest") {
            EXPECT_EQ(decision["reason"], "in use: loaded in Ollama");
        }
        if (decision["name"] == "org/old") {
            EXPECT_EQ(decision["reason"], "unused for 300 days");
            EXPECT_EQ(decision["store"], "huggingface");
            // The weights alone are 3000 bytes; a lower bound leaves room for the repository's
            // other files.
            EXPECT_GE(decision["sizeBytes"].get<int64_t>(), 3000);
            EXPECT_TRUE(decision["lastUse"].is_string());
        }
    }
    EXPECT_FALSE(document["plan"]["targets"].empty()) << document["plan"].dump(2);
    EXPECT_EQ(stores(), before) << "a dry run changes nothing";

    auto table = run({"--unused-for", "90d", "--dry-run"});
    EXPECT_NE(table.stdoutText.find("unused for 200 days"), std::string::npos) << table.stdoutText;
    EXPECT_NE(table.stdoutText.find("pinned"), std::string::npos) << table.stdoutText;
    EXPECT_EQ(stores(), before);

    auto pruned = run({"--unused-for", "90d", "--trash", "--yes", "--json"});
    ASSERT_EQ(pruned.exitCode, 0) << pruned.diagnostic();
    EXPECT_FALSE(exists(ollama.blobPath(orphan)));
    EXPECT_FALSE(exists(hub + "/models--org--old"));
    EXPECT_FALSE(exists(ollama.blobPath(layers["old"])));
    for (const auto& kept : {hub + "/models--org--held", hub + "/models--org--pinned",
                             ollama.blobPath(layers["loaded"]), ollama.blobPath(layers["fresh"])})
        EXPECT_TRUE(exists(kept)) << kept;

    // What was protected is still there and still protected, so a second pass with the same policy
    // finds nothing to take.
    auto again = run({"--unused-for", "90d", "--dry-run", "--json"});
    ASSERT_EQ(again.exitCode, 0) << again.diagnostic();
    EXPECT_TRUE(removed(nlohmann::json::parse(again.stdoutText)).empty()) << again.stdoutText;
}

TEST_F(PruneCommandTest, KeepUnderTakesTheLeastRecentlyUsedAndSaysWhatItCouldNotReach) {
    // The stores hold far less than 1TB, so nothing is selected and the document serves to read
    // the sizes from which the next limit is computed. Output that is not JSON makes parse throw,
    // which fails the test.
    auto all = nlohmann::json::parse(
        run({"--keep-under", "1TB", "--store", "huggingface", "--dry-run", "--json"}).stdoutText);
    EXPECT_TRUE(removed(all).empty());
    int64_t held = all["heldBytes"];
    int64_t old = 0;
    for (const auto& decision : all["decisions"]) {
        if (decision["name"] == "org/old") old = decision["sizeBytes"];
    }
    // If org/old were not found, the size would stay 0 and the next limit would equal what is held
    // already.
    ASSERT_GT(old, 0);
    // Exactly reached by the oldest unpinned repository.
    auto exact = nlohmann::json::parse(
        run({"--keep-under", std::to_string(held - old), "--store", "huggingface", "--dry-run", "--json"})
            .stdoutText);
    // Landing exactly on the limit is enough: if the remainder had to be smaller than the limit,
    // org/held would have to go as well.
    EXPECT_EQ(removed(exact), std::vector<std::string>{"org/old"});
    EXPECT_EQ(exact["remainingBytes"], held - old);
    EXPECT_TRUE(exact["notes"].empty()) << exact.dump(2);
    // Out of reach: the held repository is taken next, the pinned never.
    auto none = nlohmann::json::parse(
        run({"--keep-under", "0", "--store", "huggingface", "--dry-run", "--json"}).stdoutText);
    // No process holds org/held open in this test, so it can be taken, after org/old because it
    // was used later (250 days ago against 300). Only the pinned repository then stands between
    // the store and a limit of 0, hence the single note.
    EXPECT_EQ(removed(none), (std::vector<std::string>{"org/old", "org/held"}));
    ASSERT_EQ(none["notes"].size(), 1u) << none.dump(2);
    EXPECT_NE(none["notes"][0].get<std::string>().find("org/pinned (pinned)"), std::string::npos);
    // --keep pins for this run.
    auto kept = nlohmann::json::parse(
        run({"--keep-under", "0", "--store", "huggingface", "--keep", "org/old", "--dry-run", "--json"})
            .stdoutText);
    EXPECT_EQ(removed(kept), std::vector<std::string>{"org/held"});
}

TEST_F(PruneCommandTest, WithoutAPolicyOrWithAnUnreadablePinsFileNothingGoes) {
    auto before = stores();
    // --yes is given so that the refusal can only come from the missing policy, not from a missing
    // confirmation.
    auto none = run({"--yes"});
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_NE(none.stderrText.find("prune needs a policy"), std::string::npos) << none.stderrText;
    // Replaces the fixture's pins with a pattern whose bracket is never closed. The one-day policy
    // below would otherwise select old entries, so unchanged stores show that the command stops
    // before removing anything.
    writeFile(home / ".config/tarnwick/keep", "org/[pinned\n");
    auto broken = run({"--unused-for", "1d", "--yes"});
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_NE(broken.stderrText.find("cannot be understood: line 1"), std::string::npos) << broken.stderrText;
    EXPECT_EQ(stores(), before);
}

}  // namespace
}  // namespace tarnwick::testing
