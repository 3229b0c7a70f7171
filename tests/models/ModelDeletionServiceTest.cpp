#include "models/ModelDeletionService.h"

#include <gtest/gtest.h>

#include "process/ShellCommandRunner.h"
#include "support/ScratchHome.h"
#include "support/TreeSnapshot.h"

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
    ModelDeletionService service() const {
        ShellCommandRunner::Environment environment{{"PATH", bin.path() + ":/usr/bin:/bin"}};
        return ModelDeletionService(std::make_shared<ShellCommandRunner>(environment));
    }

    testing::ScratchDirectory bin{"bin"};
    testing::ScratchDirectory store{"store"};
};

TEST_F(ModelDeletionServiceTest, OllamaRemovesThenManifestIsCleanedUp) {
    std::string manifest = store / "library/llama3/latest";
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
    std::string manifest = store / "library/llama3/latest";
    writeFile(manifest, "{}");
    writeFile(bin / "manifest", manifest);
    mode("remove");
    auto result = service().deleteModel("llama3:latest", "Ollama", manifest);
    EXPECT_TRUE(result.succeeded);
    EXPECT_EQ(result.message, "Removed llama3:latest from Ollama.");
    EXPECT_EQ(result.deletionReport, DeletionReport{});
}

TEST_F(ModelDeletionServiceTest, OllamaFailureKeepsTheManifestAndQuotesTheTool) {
    std::string manifest = store / "library/x/latest";
    writeFile(manifest, "{}");
    mode("fail");
    auto result = service().deleteModel("x:latest", "Ollama", manifest);
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.message, "Ollama could not remove x:latest: Error: model \"x\" not found");
    EXPECT_TRUE(exists(manifest));
}

TEST_F(ModelDeletionServiceTest, NameStartingWithADashIsNeverAnOption) {
    std::string manifest = store / "library/-rf/latest";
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

}  // namespace
}  // namespace tarnwick
