#include "models/ModelDiscovery.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <sstream>

#include "deletion/SafeDeletionEngine.h"
#include "platform/ByteCount.h"
#include "platform/UniqueFd.h"
#include "process/ShellCommandRunner.h"
#include "support/ScratchHome.h"

namespace tarnwick {
namespace {

using testing::makeDirectories;
using testing::ScratchDirectory;
using testing::writeFile;

class ModelDiscoveryTest : public ::testing::Test {
protected:
    std::string home(const std::string& relative) const { return root.path() + "/home/" + relative; }
    ModelDiscovery discovery() {
        return ModelDiscovery([this](const std::string& p) { return p[0] == '~' ? root.path() + "/home" + p.substr(1) : p; },
                              [this](const std::string& line) { lines.push_back(line); });
    }
    static std::vector<std::string> names(const std::vector<LocalModel>& models) {
        std::vector<std::string> result;
        for (const auto& model : models) result.push_back(model.name);
        std::sort(result.begin(), result.end());
        return result;
    }

    testing::ScratchDirectory root{"models"};
    std::vector<std::string> lines;
};

TEST_F(ModelDiscoveryTest, NothingInstalledLogsNothing) {
    auto d = discovery();
    EXPECT_TRUE(d.scanOllamaModels().empty());
    EXPECT_TRUE(d.scanHuggingFaceModels().empty());
    EXPECT_TRUE(d.scanLMStudioModels().empty());
    EXPECT_TRUE(lines.empty());
}

TEST_F(ModelDiscoveryTest, OllamaTagsBecomeModelTagNamesSizedFromManifests) {
    std::string library = home(".ollama/models/manifests/registry.ollama.ai/library");
    writeFile(library + "/llama3/latest", R"({"config":{"size":10},"layers":[{"size":20},{"size":30}]})");
    writeFile(library + "/llama3/8b", R"({"config":{"size":true},"layers":[]})");
    writeFile(library + "/stray-file", "not a model folder");
    writeFile(home(".ollama/models/manifests/other.registry/library/x/latest"), "{}");
    auto models = discovery().scanOllamaModels();
    EXPECT_EQ(names(models), (std::vector<std::string>{"llama3:8b", "llama3:latest"}));
    for (const auto& model : models) {
        EXPECT_EQ(model.source, "Ollama");
        EXPECT_EQ(model.path, library + "/llama3/" + model.name.substr(7));
        EXPECT_EQ(model.sizeBytes, model.name == "llama3:latest" ? 60 : 0);
        if (model.sizeBytes == 0) {
            EXPECT_EQ(model.sizeFormatted(), "Unknown size");
        }
    }
    EXPECT_EQ(lines, std::vector<std::string>{"Scanning Ollama models..."});
}

TEST_F(ModelDiscoveryTest, HubFoldersAreNamedAndSizedAndOthersIgnored) {
    std::string hub = home(".cache/huggingface/hub");
    writeFile(hub + "/models--org--model--large/blobs/a", std::string(100, 'a'));
    writeFile(hub + "/datasets--org--set/blobs/b", "b");
    writeFile(hub + "/version.txt", "1");
    auto models = discovery().scanHuggingFaceModels();
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(models[0].name, "org/model/large");
    EXPECT_EQ(models[0].source, "HuggingFace / vLLM");
    EXPECT_EQ(models[0].path, hub + "/models--org--model--large");
    EXPECT_GE(models[0].sizeBytes, 100);
    EXPECT_EQ(ModelDiscovery::huggingFaceName("models--a--b"), "a/b");
    EXPECT_EQ(lines, std::vector<std::string>{"Scanning HuggingFace models..."});
}

TEST_F(ModelDiscoveryTest, LMStudioFindsGgufInBothRootsSkippingLinksAndOtherCase) {
    std::string first = home(".cache/lm-studio/models"), second = home(".lmstudio/models");
    writeFile(first + "/pub/m/q4.gguf", "1234");
    writeFile(first + "/pub/m/README.md");
    writeFile(first + "/pub/m/upper.GGUF");
    writeFile(root.path() + "/elsewhere/hidden.gguf");
    makeDirectories(first + "/linked");
    symlink((root.path() + "/elsewhere").c_str(), (first + "/linked/dir").c_str());
    symlink((root.path() + "/elsewhere/hidden.gguf").c_str(), (first + "/linked/file.gguf").c_str());
    writeFile(second + "/x.gguf", "5");
    auto models = discovery().scanLMStudioModels();
    ASSERT_EQ(models.size(), 2u);
    EXPECT_EQ(models[0].name, "pub/m/q4.gguf");
    EXPECT_EQ(models[0].sizeBytes, 4);
    EXPECT_EQ(models[0].path, first + "/pub/m/q4.gguf");
    EXPECT_EQ(models[0].source, "LM Studio (GGUF)");
    EXPECT_EQ(models[1].name, "x.gguf");
    EXPECT_EQ(lines, (std::vector<std::string>{"Scanning LM Studio models...", "Scanning LM Studio models..."}));
}

TEST_F(ModelDiscoveryTest, LMStudioFindsGgufDeeperThanPathMax) {
    std::string first = home(".cache/lm-studio/models");
    writeFile(first + "/pub/shallow.gguf", "12");
    // 3,000 levels of "d" below pub/, built through descriptors: the path is far past PATH_MAX.
    UniqueFd current(open((first + "/pub").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::string relative = "pub";
    for (int i = 0; i < 3000; ++i) {
        ASSERT_EQ(mkdirat(current.get(), "d", 0755), 0);
        current = UniqueFd(openat(current.get(), "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(current.valid());
        relative += "/d";
    }
    UniqueFd file(openat(current.get(), "q8.gguf", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    ASSERT_EQ(ftruncate(file.get(), 4096), 0);
    auto models = discovery().scanLMStudioModels();
    (void)SafeDeletionEngine().deleteItem(first + "/pub/d", false);  // quicker than path-based clean-up this deep
    ASSERT_EQ(models.size(), 2u) << "the file " << relative.size() << " bytes below the root is missing";
    EXPECT_EQ(models[0].name.size() + models[1].name.size(), relative.size() + 24);
    for (const auto& model : models) {
        EXPECT_TRUE(model.name == "pub/shallow.gguf" || model.name == relative + "/q8.gguf");
        EXPECT_EQ(model.path, first + "/" + model.name);
        EXPECT_EQ(model.sizeBytes, model.name == "pub/shallow.gguf" ? 2 : 4096);
    }
}

// What find lists as models: every entry that is neither a link nor a folder and whose name ends
// in ".gguf", depth first in listing order, as "path<TAB>size".
std::vector<std::string> findModels(const std::string& root) {
    auto result = ShellCommandRunner().run(
        "/usr/bin/find", {root, "-mindepth", "1", "!", "-type", "l", "!", "-type", "d", "-name", "*.gguf", "-printf", "%p\t%s\n"},
        60);
    std::vector<std::string> lines;
    std::istringstream text(result.stdoutText);
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

TEST_F(ModelDiscoveryTest, LMStudioListsWhatFindListsInTheSameOrder) {
    std::string first = home(".cache/lm-studio/models");
    std::mt19937 random(11);
    for (int round = 0; round < 10; ++round) {
        ScratchDirectory outside("outside");
        writeFile(outside / "far.gguf", "far");
        testing::removeTree(first);
        makeDirectories(first);
        std::vector<std::string> folders{first};
        for (int i = 0; i < 300; ++i) {
            std::string path = folders[random() % folders.size()] + "/e" + std::to_string(i);
            switch (random() % 6) {
                case 0: makeDirectories(path + ".gguf"); folders.push_back(path + ".gguf"); break;
                case 1: makeDirectories(path); folders.push_back(path); break;
                case 2: symlink((random() % 2 ? outside.path() : folders[random() % folders.size()]).c_str(), (path + ".gguf").c_str()); break;
                case 3: writeFile(path + (random() % 2 ? ".GGUF" : ".bin"), "x"); break;
                default: writeFile(path + ".gguf", std::string(random() % 300, 'g')); break;
            }
        }
        std::vector<std::string> found;
        for (const auto& model : discovery().scanLMStudioModels()) {
            EXPECT_EQ(model.name, model.path.substr(first.size() + 1)) << round;
            found.push_back(model.path + "\t" + std::to_string(model.sizeBytes));
        }
        EXPECT_EQ(found, findModels(first)) << round;
    }
}

TEST(LocalModel, IdentityAndEquality) {
    LocalModel a{"m", "Ollama", 1, "/p", false};
    LocalModel b = a;
    b.isSelected = true;
    EXPECT_NE(a, b);
    EXPECT_EQ(a.id(), b.id());
    EXPECT_EQ(a.id(), std::string("Ollama\0/p", 9));
}

TEST(ByteCount, DecimalMegabytesAndGigabytes) {
    const struct {
        int64_t bytes;
        const char* text;
    } cases[] = {
        {1, "0 MB"},
        {150'000, "0.2 MB"},
        {1'000'000, "1 MB"},
        {1'234'567, "1.2 MB"},
        {999'940'000, "999.9 MB"},
        {999'960'000, "1 GB"},
        {3'450'000'000, "3.45 GB"},
        {1'234'000'000'000, "1,234 GB"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatByteCount(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace tarnwick
