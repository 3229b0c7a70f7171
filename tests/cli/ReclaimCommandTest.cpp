#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/SmallFile.h"
#include "support/PlantedModelStores.h"
#include "support/ScratchHome.h"
#include "support/TarnwickChild.h"
#include "support/TreeSnapshot.h"

namespace tarnwick::testing {
namespace {

namespace fs = std::filesystem;

// The bytes of the regular files below `folder`, each inode once.
int64_t bytesBelow(const std::string& folder) {
    std::set<std::pair<dev_t, ino_t>> seen;
    int64_t total = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat info;
        if (lstat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        if (seen.insert({info.st_dev, info.st_ino}).second) total += info.st_size;
    }
    return total;
}

// A home whose three stores hold one of each finding, and the same weights in all three.
class ReclaimCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        makeDirectories(root);
        config = ollama.blob("config");
        shared = ollama.blob("shared layer");
        orphan = ollama.blob("a layer whose tag was removed");
        ollama.manifest("one", "latest", config, {shared});
        ollama.manifest("two", "latest", config, {shared, ollama.blob("own layer")});
        partial = ollama.blobPath(std::string(64, 'a')) + "-partial";
        writeFile(partial, "half a pull");
        backdate(partial, 2 * 86400);  // given up: a partial of the last day keeps every orphan

        repo.file(r1, "model.bin", "b1", "kept weights");
        repo.file(r2, "model.bin", "b2", "older weights");
        repo.file(r3, "model.bin", "b3", "oldest weights!");
        repo.ref("main", r1);
        writeFile(repo.blobPath("b4.incomplete"), "broken");
        backdate(repo.blobPath("b4.incomplete"), 7200);

        weights = std::string(4096, 'W');
        digest = sha256sum(weights);
        sameConfig = ollama.blob("config of same");
        ASSERT_EQ(ollama.blob(weights), digest);
        ollama.manifest("same", "latest", sameConfig, {digest});
        same.file(r1, "model.gguf", digest, weights);
        same.ref("main", r1);
        writeFile(gguf, weights);
        backdate(gguf, 3 * 86400);
        backdate(ollama.blobPath(digest), 3 * 86400);
        backdate(same.blobPath(digest), 3 * 86400);
        touchAccess(gguf, 60);  // LM Studio's copy was used last: it stays
    }

    CommandResult run(std::vector<std::string> arguments) {
        if (arguments.front() == "reclaim") arguments.push_back("--hash-gguf");
        arguments.insert(arguments.end(), {"--root", root});
        return runTarnwick(TARNWICK_CLI_PATH,
                           {std::move(arguments), home.path(), ChildTerminal::none, {}, {}});
    }
    nlohmann::json report() {
        auto result = run({"reclaim", "--json"});
        EXPECT_EQ(result.exitCode, 0) << result.diagnostic();
        return nlohmann::json::parse(result.stdoutText);
    }
    int64_t storeBytes() {
        return bytesBelow(ollama.folder()) + bytesBelow(home / ".cache/huggingface/hub") +
               bytesBelow(home / ".lmstudio/models");
    }

    ScratchDirectory home{"home"};
    ScratchDirectory system{"system"};
    std::string root = system / "root";
    PlantedOllamaStore ollama{home / ".ollama/models"};
    PlantedHubRepository repo{home / ".cache/huggingface/hub/models--org--repo"};
    PlantedHubRepository same{home / ".cache/huggingface/hub/models--org--same"};
    std::string gguf = home / ".lmstudio/models/pub/same/model.gguf";
    const std::string r1 = std::string(40, '1'), r2 = std::string(40, '2'), r3 = std::string(40, '3');
    std::string config, shared, orphan, partial, weights, digest, sameConfig;
};

TEST_F(ReclaimCommandTest, ListsExactlyWhatWasPlantedWithSizes) {
    auto document = report();
    std::map<std::string, std::pair<std::vector<std::string>, int64_t>> found;
    for (const auto& finding : document["findings"]) {
        found[finding["kindName"].get<std::string>() + " " + finding["description"].get<std::string>()] = {
            finding["paths"].get<std::vector<std::string>>(), finding["sizeBytes"].get<int64_t>()};
    }
    auto blob = [&](const std::string& d) { return ollama.blobPath(d); };
    std::string manifest = ollama.folder() + "/manifests/registry.ollama.ai/library/same/latest";
    // The manifest, its config blob, both weights copies and the hub repository's ref.
    int64_t duplicate = static_cast<int64_t>(fs::file_size(manifest)) + 14 + 4096 + 4096 + 40;
    std::map<std::string, std::pair<std::vector<std::string>, int64_t>> expected{
        {"ollama-orphans Blob " + orphan.substr(0, 12) + " in " + ollama.folder(), {{blob(orphan)}, 29}},
        {"ollama-partials Partial pull of aaaaaaaaaaaa in " + ollama.folder(), {{partial}, 11}},
        {"hf-revisions org/repo revision 222222222222", {{repo.snapshot(r2), repo.blobPath("b2")}, 13}},
        {"hf-revisions org/repo revision 333333333333", {{repo.snapshot(r3), repo.blobPath("b3")}, 15}},
        {"hf-incomplete Incomplete download in org/repo", {{repo.blobPath("b4.incomplete")}, 6}},
        {"duplicates Weights " + digest.substr(0, 12) + " in 3 places; keeping LM Studio's",
         {{manifest, blob(sameConfig), blob(digest), same.folder()}, duplicate}},
    };
    // The blobs of one Ollama model come in name order.
    auto& dup =
        found["duplicates Weights " + digest.substr(0, 12) + " in 3 places; keeping LM Studio's"].first;
    if (dup.size() == 4 && dup[1] > dup[2]) std::swap(dup[1], dup[2]);
    auto& want =
        expected["duplicates Weights " + digest.substr(0, 12) + " in 3 places; keeping LM Studio's"].first;
    if (want[1] > want[2]) std::swap(want[1], want[2]);
    EXPECT_EQ(found, expected) << document.dump(2);
    EXPECT_EQ(document["totalBytes"], 29 + 11 + 13 + 15 + 6 + duplicate);
    const auto& copies = document["findings"].back()["copies"];
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_EQ(copies[0]["models"], nlohmann::json::array({"same:latest"}));
    EXPECT_EQ(copies[1]["models"], nlohmann::json::array({"org/same"}));
    EXPECT_EQ(copies[2]["kept"], true);

    auto table = run({"reclaim"});
    EXPECT_EQ(table.exitCode, 0);
    EXPECT_NE(table.stdoutText.find("Ollama blobs no model uses"), std::string::npos) << table.stdoutText;
    EXPECT_NE(table.stdoutText.find("keeps " + gguf), std::string::npos) << table.stdoutText;
}

TEST_F(ReclaimCommandTest, CleanFreesWhatWasListedAndLeavesEveryListedModelWhole) {
    auto before = storeBytes();
    int64_t listed = report()["totalBytes"].get<int64_t>();

    auto dry = run({"reclaim", "clean", "--dry-run"});
    EXPECT_EQ(dry.exitCode, 0) << dry.diagnostic();
    // The plan, as every removal shows it: each path the engine would remove.
    EXPECT_NE(dry.stdoutText.find(ollama.blobPath(orphan)), std::string::npos) << dry.stdoutText;
    EXPECT_NE(dry.stdoutText.find(repo.snapshot(r2)), std::string::npos) << dry.stdoutText;
    EXPECT_NE(dry.stdoutText.find("Total: Removes"), std::string::npos) << dry.stdoutText;
    auto unconfirmed = run({"reclaim", "clean"});
    EXPECT_EQ(unconfirmed.exitCode, 2);
    EXPECT_EQ(storeBytes(), before);

    auto clean = run({"reclaim", "clean", "--yes"});
    ASSERT_EQ(clean.exitCode, 0) << clean.diagnostic();
    EXPECT_NE(clean.stdoutText.find("Freed "), std::string::npos) << clean.stdoutText;
    EXPECT_EQ(before - storeBytes(), listed);
    EXPECT_EQ(report()["findings"].size(), 0u);

    auto models = run({"model", "list", "--json"});
    ASSERT_EQ(models.exitCode, 0) << models.diagnostic();
    std::set<std::string> names;
    const auto inventory = nlohmann::json::parse(models.stdoutText);
    for (const auto& model : inventory["models"]) {
        std::string path = model["path"];
        names.insert(model["name"].get<std::string>());
        if (model["source"] == "Ollama") {
            auto manifest = nlohmann::json::parse(readSmallRegularFile(path, 1 << 20).value_or("{}"));
            std::vector<nlohmann::json> parts{manifest["config"]};
            for (const auto& layer : manifest["layers"]) parts.push_back(layer);
            for (const auto& part : parts) {
                std::string name = "sha256-" + part["digest"].get<std::string>().substr(7);
                EXPECT_TRUE(exists(ollama.folder() + "/blobs/" + name)) << path << " misses " << name;
            }
        } else if (model["source"] == "LM Studio (GGUF)") {
            EXPECT_TRUE(exists(path));
        } else {
            for (const auto& entry : fs::recursive_directory_iterator(path + "/snapshots")) {
                if (entry.is_symlink()) {
                    EXPECT_TRUE(fs::exists(entry.path())) << entry.path() << " dangles";
                }
            }
        }
    }
    EXPECT_EQ(names, (std::set<std::string>{"one:latest", "two:latest", "org/repo", "pub/same/model.gguf"}))
        << models.stdoutText;
    EXPECT_TRUE(exists(repo.snapshot(r1)));
}

TEST_F(ReclaimCommandTest, ADryRunWritesNoDigestCache) {
    const std::string cache = home / ".cache/tarnwick/gguf-digests";
    auto dry = run({"reclaim", "clean", "--dry-run"});
    EXPECT_EQ(dry.exitCode, 0) << dry.diagnostic();
    EXPECT_NE(dry.stdoutText.find("keeping LM Studio's"), std::string::npos) << "hashed: " << dry.stdoutText;
    EXPECT_FALSE(exists(home / ".cache/tarnwick")) << "a dry run writes nothing";
    ASSERT_EQ(run({"reclaim"}).exitCode, 0);
    EXPECT_TRUE(exists(cache)) << "a listing keeps the digests where the dry run would have";
}

TEST_F(ReclaimCommandTest, NothingLeftToReclaimIsStillADocumentWhenOneWasAskedFor) {
    ASSERT_EQ(run({"reclaim", "clean", "--yes"}).exitCode, 0);
    auto again = run({"reclaim", "clean", "--dry-run", "--json"});
    ASSERT_EQ(again.exitCode, 0) << again.diagnostic();
    const auto document = nlohmann::json::parse(again.stdoutText, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << again.stdoutText;
    EXPECT_EQ(document["document"], "plan");
    EXPECT_EQ(document["action"], "reclaim");
    EXPECT_EQ(run({"reclaim", "clean", "--dry-run"}).stdoutText, "Nothing to reclaim.\n");
}

TEST_F(ReclaimCommandTest, CleanTakesTheKindsNamedAndRefusesUnknownOnes) {
    auto unknown = run({"reclaim", "clean", "orphans", "--yes"});
    EXPECT_EQ(unknown.exitCode, 2);
    auto clean = run({"reclaim", "clean", "ollama-orphans", "hf-incomplete", "--yes"});
    ASSERT_EQ(clean.exitCode, 0) << clean.diagnostic();
    EXPECT_FALSE(exists(ollama.blobPath(orphan)));
    EXPECT_FALSE(exists(repo.blobPath("b4.incomplete")));
    EXPECT_TRUE(exists(partial));
    EXPECT_TRUE(exists(repo.snapshot(r2)));
    std::set<std::string> left;
    auto after = report();
    for (const auto& finding : after["findings"]) left.insert(finding["kindName"].get<std::string>());
    EXPECT_FALSE(left.empty()) << clean.stdoutText << clean.stderrText << after.dump(2);
    EXPECT_EQ(left, (std::set<std::string>{"ollama-partials", "hf-revisions", "duplicates"}));
}

TEST_F(ReclaimCommandTest, CleanWithTrashMovesWhatGoesToTheTrash) {
    auto clean = run({"reclaim", "clean", "ollama-orphans", "--trash", "--yes"});
    ASSERT_EQ(clean.exitCode, 0) << clean.diagnostic();
    EXPECT_FALSE(exists(ollama.blobPath(orphan)));
    std::string trashed = home / (".local/share/Trash/files/sha256-" + orphan);
    EXPECT_TRUE(exists(trashed)) << clean.stdoutText;
    EXPECT_EQ(readSmallRegularFile(trashed, 1024),
              std::optional<std::string>("a layer whose tag was removed"));
    auto restore = runTarnwick(TARNWICK_CLI_PATH,
                               {{"restore", "--root", root}, home.path(), ChildTerminal::none, {}, {}});
    EXPECT_EQ(restore.exitCode, 0) << restore.diagnostic();
    EXPECT_TRUE(exists(ollama.blobPath(orphan)));
}

}  // namespace
}  // namespace tarnwick::testing
