#include "models/ModelDeletionService.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <set>

#include "process/ShellCommandRunner.h"
#include "support/ScratchHome.h"
#include "support/ScriptedRunner.h"
#include "support/TreeSnapshot.h"
#include "trash/TrashSession.h"

namespace tarnwick {
namespace {

using testing::exists;
using testing::writeFile;

// A fake `ollama` on a search path that holds nothing else that could act on this machine.
class ModelDeletionServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(bin / "ollama",
                  "#!/bin/sh\n"
                  "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/arguments\"\n"
                  "mode=$(cat \"$(dirname \"$0\")/mode\")\n"
                  "case \"$mode\" in\n"
                  "  fail) echo 'Error: model \"x\" not found' >&2; exit 1 ;;\n"
                  "  remove) rm -f \"$(cat \"$(dirname \"$0\")/manifest\")\" ;;\n"
                  "esac\n"
                  "exit 0\n",
                  0755);
    }
    void mode(const std::string& text) { writeFile(bin / "mode", text); }
    // `store` is the user's own Ollama store, and ollama is found.
    ModelDeletionService service() const {
        ShellCommandRunner::Environment environment{{"PATH", bin.path() + ":/usr/bin:/bin"}};
        return ModelDeletionService(std::make_shared<ShellCommandRunner>(environment),
                                    std::make_shared<SafeDeletionEngine>(),
                                    OllamaStores{store.path(), "", false, true});
    }
    std::string library(const std::string& relative) const {
        return store / ("manifests/registry.ollama.ai/library/" + relative);
    }

    testing::ScratchDirectory bin{"bin"};
    testing::ScratchDirectory store{"store"};
};

TEST_F(ModelDeletionServiceTest, OllamaRemovesThenManifestIsCleanedUp) {
    std::string manifest = library("llama3/latest");
    writeFile(manifest, "{}");
    mode("keep");
    auto result = service().deleteModel("llama3:latest", "Ollama", manifest);
    EXPECT_TRUE(result.succeeded);
    EXPECT_EQ(result.message, "Removed llama3:latest from Ollama.");
    EXPECT_EQ(result.deletionReport.removed, std::vector<std::string>{manifest});
    EXPECT_FALSE(exists(manifest));
    EXPECT_EQ(testing::treeSnapshot(bin.path()).count("arguments"), 1u);
}

TEST_F(ModelDeletionServiceTest, OllamaAlreadyRemovedTheManifest) {
    std::string manifest = library("llama3/latest");
    writeFile(manifest, "{}");
    writeFile(bin / "manifest", manifest);
    mode("remove");
    auto result = service().deleteModel("llama3:latest", "Ollama", manifest);
    EXPECT_TRUE(result.succeeded);
    EXPECT_EQ(result.message, "Removed llama3:latest from Ollama.");
    EXPECT_EQ(result.deletionReport, DeletionReport{});
}

TEST_F(ModelDeletionServiceTest, OllamaFailureKeepsTheManifestAndQuotesTheTool) {
    std::string manifest = library("x/latest");
    writeFile(manifest, "{}");
    mode("fail");
    auto result = service().deleteModel("x:latest", "Ollama", manifest);
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.message, "Ollama could not remove x:latest: Error: model \"x\" not found");
    EXPECT_TRUE(exists(manifest));
}

TEST_F(ModelDeletionServiceTest, NameStartingWithADashIsNeverAnOption) {
    std::string manifest = library("-rf/latest");
    writeFile(manifest, "{}");
    mode("keep");
    (void)service().deleteModel("-rf:latest", "Ollama", manifest);
    std::string arguments = ShellCommandRunner().run("/bin/cat", {bin / "arguments"}, 5).stdoutText;
    EXPECT_EQ(arguments, "rm\n--\n-rf:latest\n");
}

TEST_F(ModelDeletionServiceTest, OtherSourcesAreDeletedDirectly) {
    std::string folder = store / "hub/models--org--model";
    writeFile(folder + "/blobs/a");
    writeFile(folder + "/token");  // a credential name does not protect model files
    auto result = service().deleteModel("org/model", "HuggingFace / vLLM", folder);
    EXPECT_TRUE(result.succeeded);
    EXPECT_EQ(result.message, "Removed model org/model.");
    EXPECT_FALSE(exists(folder));

    std::string lowercase = store / "library/y/latest";
    writeFile(lowercase, "{}");
    mode("fail");
    auto direct = service().deleteModel("y:latest", "ollama", lowercase);
    EXPECT_TRUE(direct.succeeded);
    EXPECT_EQ(direct.message, "Removed model y:latest.");
    EXPECT_FALSE(exists(lowercase));
}

TEST_F(ModelDeletionServiceTest, RefusedPathIsACouldNotRemoveMessage) {
    writeFile(store / "real/model.gguf");
    symlink((store / "real").c_str(), (store / "linked").c_str());
    auto result = service().deleteModel("model.gguf", "LM Studio (GGUF)", store / "linked/model.gguf");
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.message,
              "Could not remove model.gguf: Refusing to traverse symlink ancestor: " + store / "linked");
    EXPECT_TRUE(exists(store / "real/model.gguf"));
}

std::string digest(char hex) { return "sha256:" + std::string(64, hex); }
std::string blob(char hex) { return "blobs/sha256-" + std::string(64, hex); }

// A manifest whose config is the first blob and whose layers are the others.
std::string manifestOf(const std::string& blobs) {
    std::string layers;
    for (char hex : blobs.substr(1))
        layers += std::string(layers.empty() ? "" : ",") + R"({"digest":")" + digest(hex) + R"(","size":1})";
    return R"({"config":{"digest":")" + digest(blobs[0]) + R"(","size":1},"layers":[)" + layers + "]}";
}

// A store holding m:latest on blobs a, b and c; c is also another namespace's, b another registry's,
// d belongs to no manifest.
void plantStore(const std::string& store) {
    writeFile(store + "/manifests/registry.ollama.ai/library/m/latest", manifestOf("abc"));
    writeFile(store + "/manifests/registry.ollama.ai/someone/n/latest", manifestOf("c"));
    writeFile(store + "/manifests/hf.co/org/repo/Q4_K_M", manifestOf("b"));
    for (char hex : std::string("abcd")) writeFile(store + "/" + blob(hex), std::string(10, hex));
    writeFile(store + "/" + blob('e') + "-partial", "a download under way");
}

TEST_F(ModelDeletionServiceTest, OllamaModelOfAnotherServersStoreGoesDirectlyWithItsUnusedBlobs) {
    testing::ScratchDirectory target("target");
    const std::string manifest = target / "manifests/registry.ollama.ai/library/m/latest";
    const struct {
        const char* name;
        OllamaStores stores;
    } rows[] = {
        {"the service's store", {store.path(), target.path(), false, true}},
        {"OLLAMA_HOST names another server", {target.path(), "", true, true}},
        {"no ollama program", {target.path(), "", false, false}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        plantStore(target.path());
        mode("fail");
        ShellCommandRunner::Environment environment{{"PATH", bin.path() + ":/usr/bin:/bin"}};
        ModelDeletionService direct(std::make_shared<ShellCommandRunner>(environment),
                                    std::make_shared<SafeDeletionEngine>(), row.stores);
        auto result = direct.deleteModel("m:latest", "Ollama", manifest);
        EXPECT_TRUE(result.succeeded) << result.message;
        EXPECT_EQ(result.message, "Removed m:latest from the Ollama store at " + target.path() + ".");
        EXPECT_EQ(result.deletionReport.removed, (std::vector<std::string>{manifest, target / blob('a')}));
        EXPECT_FALSE(exists(bin / "arguments")) << "ollama ran";
        auto left = testing::treeSnapshot(target / "blobs");
        EXPECT_EQ(left, (std::set<std::string>{blob('b').substr(6), blob('c').substr(6), blob('d').substr(6),
                                               blob('e').substr(6) + "-partial"}));
        testing::removeTree(target / "manifests");
        testing::removeTree(target / "blobs");
    }
}

// The service's store reaches the user's blobs through a link: a blob the service's model uses is
// used, whichever store the deleted model was listed in.
TEST_F(ModelDeletionServiceTest, ABlobAnotherStoreSharingTheFolderUsesStays) {
    testing::ScratchDirectory service("service");
    plantStore(store.path());
    writeFile(service / "manifests/registry.ollama.ai/library/other/latest", manifestOf("a"));
    ASSERT_EQ(symlink((store / "blobs").c_str(), (service / "blobs").c_str()), 0);
    ShellCommandRunner::Environment environment{{"PATH", bin.path() + ":/usr/bin:/bin"}};
    ModelDeletionService direct(std::make_shared<ShellCommandRunner>(environment),
                                std::make_shared<SafeDeletionEngine>(),
                                OllamaStores{store.path(), service.path(), false, false});
    InodeLedger ledger;
    auto plan = direct.plan("m:latest", "Ollama", library("m/latest"), ledger);
    ASSERT_EQ(plan.targets.size(), 1u) << "only the manifest";
    ASSERT_EQ(plan.shared.size(), 3u);
    EXPECT_EQ(plan.shared[0].usedBy, (std::vector<std::string>{"other:latest"}));

    auto result = direct.deleteModel("m:latest", "Ollama", library("m/latest"));
    EXPECT_TRUE(result.succeeded) << result.message;
    EXPECT_FALSE(exists(library("m/latest")));
    EXPECT_TRUE(exists(store / blob('a'))) << "other:latest of the service's store needs it";
}

TEST_F(ModelDeletionServiceTest, BlobsStayWhenNotEveryManifestCanBeRead) {
    testing::ScratchDirectory target("target");
    const std::string manifests = target / "manifests";
    const std::string manifest = manifests + "/registry.ollama.ai/library/m/latest";
    const std::string kept =
        "Removed m:latest from the Ollama store at " + target.path() + ", but kept its blobs";
    const struct {
        const char* name;
        std::function<void()> spoil;
        std::string message;
    } rows[] = {
        {"another manifest is not JSON", [&] { writeFile(manifests + "/hf.co/org/repo/Q4_K_M", "garbage"); },
         kept + ", since not every manifest left could be read: " + manifests +
             "/hf.co/org/repo/Q4_K_M: not a readable manifest"},
        {"another manifest has no digests",
         [&] { writeFile(manifests + "/hf.co/org/repo/Q4_K_M", R"({"config":{"size":1},"layers":[]})"); },
         kept + ", since not every manifest left could be read: " + manifests +
             "/hf.co/org/repo/Q4_K_M: not a readable manifest"},
        {"a namespace lies behind a link",
         [&] {
             writeFile(target / "elsewhere/n/latest", manifestOf("a"));
             symlink((target / "elsewhere").c_str(), (manifests + "/registry.ollama.ai/linked").c_str());
         },
         kept + ", since not every manifest left could be read: " + manifests +
             "/registry.ollama.ai/linked: a symbolic link, not followed"},
        {"the model's own manifest is not JSON", [&] { writeFile(manifest, "garbage"); },
         kept + ": its manifest could not be read."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        plantStore(target.path());
        row.spoil();
        auto before = testing::treeSnapshot(target / "blobs");
        ModelDeletionService direct(std::make_shared<testing::ScriptedRunner>(),
                                    std::make_shared<SafeDeletionEngine>(),
                                    OllamaStores{store.path(), target.path(), false, true});
        auto result = direct.deleteModel("m:latest", "Ollama", manifest);
        EXPECT_TRUE(result.succeeded) << "the model is gone";
        EXPECT_EQ(result.message, row.message);
        EXPECT_FALSE(exists(manifest));
        EXPECT_EQ(testing::treeSnapshot(target / "blobs"), before);
        testing::removeTree(manifests);
        testing::removeTree(target / "blobs");
        testing::removeTree(target / "elsewhere");
    }
}

TEST_F(ModelDeletionServiceTest, BlobsTheEngineRefusesAreAFailure) {
    testing::ScratchDirectory target("target");
    plantStore(target / "disk");
    // The blobs were moved to another disk and linked back: the engine never walks through the link.
    writeFile(target / "manifests/registry.ollama.ai/library/m/latest", manifestOf("abc"));
    writeFile(target / "manifests/hf.co/org/repo/Q4_K_M", manifestOf("b"));
    symlink((target / "disk/blobs").c_str(), (target / "blobs").c_str());
    ModelDeletionService direct(std::make_shared<testing::ScriptedRunner>(),
                                std::make_shared<SafeDeletionEngine>(),
                                OllamaStores{store.path(), "", true, true});
    auto result =
        direct.deleteModel("m:latest", "Ollama", target / "manifests/registry.ollama.ai/library/m/latest");
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.message,
              "Removed m:latest from the Ollama store at " + target.path() +
                  ", but could not remove its blobs: Refusing to traverse symlink ancestor: " +
                  target / "blobs" + "; Refusing to traverse symlink ancestor: " + target / "blobs");
    EXPECT_TRUE(exists(target / ("disk/" + blob('a'))));
}

TEST_F(ModelDeletionServiceTest, ManifestOutsideAnyStoreGoesAlone) {
    std::string manifest = store / "loose/latest";
    writeFile(manifest, manifestOf("a"));
    writeFile(store / blob('a'), "a");
    ModelDeletionService direct(std::make_shared<testing::ScriptedRunner>(),
                                std::make_shared<SafeDeletionEngine>(),
                                OllamaStores{store.path(), "", false, false});
    auto result = direct.deleteModel("loose:latest", "Ollama", manifest);
    EXPECT_TRUE(result.succeeded);
    EXPECT_EQ(result.message,
              "Removed loose:latest; its manifest lies in no Ollama store, so no blob was removed.");
    EXPECT_FALSE(exists(manifest));
    EXPECT_TRUE(exists(store / blob('a')));
}

}  // namespace
}  // namespace tarnwick

namespace tarnwick {
namespace {

// In trash mode the user's own store goes without `ollama rm`, which cannot be undone: the
// manifest and the blobs nothing else uses move to the Trash, shared blobs stay.
TEST_F(ModelDeletionServiceTest, TrashModeMovesManifestAndUnusedBlobsWithoutOllama) {
    testing::ScratchDirectory home("home");
    plantStore(store.path());
    mode("remove");
    auto session = std::make_shared<TrashSession>(UserLocations::fromEnvironment({}, home.path()),
                                                  TrashJournal(home / "journal"), "test");
    ShellCommandRunner::Environment environment{{"PATH", bin.path() + ":/usr/bin:/bin"}};
    ModelDeletionService trash(
        std::make_shared<ShellCommandRunner>(environment),
        std::make_shared<SafeDeletionEngine>(SafeDeletionEngine().movingToTrash(session)),
        OllamaStores{store.path(), "", false, true});
    const std::string manifest = store / "manifests/registry.ollama.ai/library/m/latest";
    InodeLedger ledger;
    EXPECT_EQ(service().plan("m:latest", "Ollama", manifest, ledger).command, "ollama rm -- m:latest");
    EXPECT_FALSE(trash.plan("m:latest", "Ollama", manifest, ledger).command)
        << "the plan names no ollama step";
    auto result = trash.deleteModel("m:latest", "Ollama", manifest);
    EXPECT_TRUE(result.succeeded) << result.message;
    EXPECT_EQ(result.message, "Moved m:latest from the Ollama store at " + store.path() + " to the Trash.");
    EXPECT_FALSE(exists(bin / "arguments")) << "ollama ran";
    std::string files = home / ".local/share/Trash/files/";
    EXPECT_TRUE(exists(files + "latest"));
    EXPECT_TRUE(exists(files + blob('a').substr(6)));
    EXPECT_TRUE(exists(store / blob('b'))) << "a blob another manifest uses stays";
    EXPECT_EQ(result.deletionReport.trashed.size(), 2u);

    testing::ScratchDirectory hub("hub");
    writeFile(hub / "models--org--m/snapshots/1/model.safetensors", "w");
    auto folder = trash.deleteModel("org/m", "HuggingFace", hub / "models--org--m");
    EXPECT_EQ(folder.message, "Moved model org/m to the Trash.");
    EXPECT_TRUE(exists(files + "models--org--m/snapshots/1/model.safetensors"));
}

}  // namespace
}  // namespace tarnwick
