#include "models/ModelDiscovery.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>

#include "deletion/SafeDeletionEngine.h"
#include "platform/ByteCount.h"
#include "platform/PathText.h"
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
    // The system root of these scans: the service's store lies below it, never on this machine.
    std::string system(const std::string& absolute) const { return root.path() + "/system" + absolute; }
    ModelDiscovery::PathExpander expander() const {
        return [this](const std::string& p) {
            if (p[0] == '~') return root.path() + "/home" + p.substr(1);
            return p[0] == '/' ? system(p) : p;
        };
    }
    ModelDiscovery discovery() {
        return ModelDiscovery(expander(), [this](const std::string& line) { lines.push_back(line); });
    }
    // A scan for this environment (its home is the fixture's) and the search path children get.
    ModelDiscovery discovery(const std::map<std::string, std::string>& environment,
                             std::vector<std::string> searchPath = {}) {
        return ModelDiscovery(
            expander(), [this](const std::string& line) { lines.push_back(line); },
            UserLocations::fromEnvironment(environment, root.path() + "/home"), std::move(searchPath));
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
    // Another registry's models are listed too, under the name `ollama list` gives them.
    EXPECT_EQ(names(models),
              (std::vector<std::string>{"llama3:8b", "llama3:latest", "other.registry/library/x:latest"}));
    for (const auto& model : models) {
        EXPECT_EQ(model.source, "Ollama");
        EXPECT_TRUE(model.canDelete) << model.cannotDeleteReason;
        if (model.name.rfind("llama3:", 0) != 0) continue;
        EXPECT_EQ(model.path, library + "/llama3/" + model.name.substr(7));
        EXPECT_EQ(model.sizeBytes, model.name == "llama3:latest" ? 60 : 0);
        if (model.sizeBytes == 0) {
            EXPECT_EQ(model.sizeFormatted(), "Unknown size");
        }
    }
    EXPECT_EQ(lines, std::vector<std::string>{"Scanning Ollama models..."});
}

TEST_F(ModelDiscoveryTest, OllamaTagsThatShareBlobsKnowTheBytesThatAreTheirOwn) {
    auto digest = [](char c) { return "sha256:" + std::string(64, c); };
    auto manifest = [&](const std::string& config, std::vector<std::pair<char, int>> layers) {
        std::string text = R"({"config":{"digest":")" + config + R"(","size":100},"layers":[)";
        for (size_t i = 0; i < layers.size(); ++i) {
            if (i > 0) text += ",";
            text += R"({"digest":")" + digest(layers[i].first) + R"(","size":)" +
                    std::to_string(layers[i].second) + "}";
        }
        return text + "]}";
    };
    std::string library = home(".ollama/models/manifests/registry.ollama.ai/library");
    // Two tags of one model share the weights; each has a config of its own, one a layer too.
    writeFile(library + "/llama3/latest", manifest(digest('1'), {{'a', 1'070'000'000}}));
    writeFile(library + "/llama3/8b", manifest(digest('2'), {{'a', 1'070'000'000}, {'b', 334}}));
    writeFile(library + "/solo/latest", manifest(digest('3'), {{'c', 5000}}));
    // A layer named twice in one manifest is still only that tag's.
    writeFile(library + "/twice/latest", manifest(digest('4'), {{'d', 7}, {'d', 7}}));
    // A manifest whose blobs cannot all be sized says nothing of what is its own, but still uses
    // what it names: here the config of solo.
    writeFile(library + "/odd/latest", R"({"config":{"digest":")" + digest('3') + R"("},"layers":[]})");
    std::map<std::string, LocalModel> byName;
    for (auto& model : discovery().scanOllamaModels()) byName[model.name] = model;
    ASSERT_EQ(byName.size(), 5u);
    EXPECT_EQ(byName["llama3:latest"].ownSizeBytes, 100);
    EXPECT_EQ(byName["llama3:8b"].ownSizeBytes, 434);
    EXPECT_EQ(byName["llama3:8b"].sizeText(), "1.07 GB · 434 B its own");
    EXPECT_EQ(byName["solo:latest"].ownSizeBytes, 5000);
    EXPECT_EQ(byName["twice:latest"].ownSizeBytes, std::nullopt);
    EXPECT_EQ(byName["twice:latest"].sizeText(), byName["twice:latest"].sizeFormatted());
    EXPECT_EQ(byName["odd:latest"].ownSizeBytes, std::nullopt);
}

TEST_F(ModelDiscoveryTest, HubFoldersAreNamedAndSizedAndOthersIgnored) {
    std::string hub = home(".cache/huggingface/hub");
    writeFile(hub + "/models--org--model--large/blobs/a", std::string(100, 'a'));
    writeFile(hub + "/datasets--org--set/blobs/b", "b");
    writeFile(hub + "/version.txt", "1");
    auto models = discovery().scanHuggingFaceModels();
    // Datasets are listed beside the models, with a label of their own.
    ASSERT_EQ(models.size(), 2u);
    std::sort(models.begin(), models.end(), [](const auto& a, const auto& b) { return a.path > b.path; });
    EXPECT_EQ(models[0].name, "org/model/large");
    EXPECT_EQ(models[0].source, "HuggingFace / vLLM");
    EXPECT_EQ(models[0].path, hub + "/models--org--model--large");
    EXPECT_GE(models[0].sizeBytes, 100);
    EXPECT_EQ(models[1].name, "org/set");
    EXPECT_EQ(models[1].source, "HuggingFace dataset");
    EXPECT_EQ(models[1].path, hub + "/datasets--org--set");
    EXPECT_GE(models[1].sizeBytes, 1);
    EXPECT_EQ(ModelDiscovery::huggingFaceName("models--a--b"), "a/b");
    EXPECT_EQ(ModelDiscovery::huggingFaceDatasetName("datasets--a--b--c"), "a/b/c");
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
    EXPECT_EQ(lines,
              (std::vector<std::string>{"Scanning LM Studio models...", "Scanning LM Studio models..."}));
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
    // Quicker than path-based clean-up this deep.
    (void)SafeDeletionEngine().deleteItem(first + "/pub/d", false);
    ASSERT_EQ(models.size(), 2u) << "the file " << relative.size() << " bytes below the root is missing";
    EXPECT_EQ(models[0].name.size() + models[1].name.size(), relative.size() + 24);
    for (const auto& model : models) {
        EXPECT_TRUE(model.name == "pub/shallow.gguf" || model.name == relative + "/q8.gguf");
        EXPECT_EQ(model.path, first + "/" + model.name);
        EXPECT_EQ(model.sizeBytes, model.name == "pub/shallow.gguf" ? 2 : 4096);
        EXPECT_TRUE(model.canDelete) << "a folder this deep is checked through its descriptor: "
                                     << model.cannotDeleteReason.substr(0, 80);
    }
}

// What find lists as models: every entry that is neither a link nor a folder and whose name ends
// in ".gguf", depth first in listing order, as "path<TAB>size".
std::vector<std::string> findModels(const std::string& root) {
    auto result = ShellCommandRunner().run("/usr/bin/find",
                                           {root, "-mindepth", "1", "!", "-type", "l", "!", "-type", "d",
                                            "-name", "*.gguf", "-printf", "%p\t%s\n"},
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
                case 0:
                    makeDirectories(path + ".gguf");
                    folders.push_back(path + ".gguf");
                    break;
                case 1:
                    makeDirectories(path);
                    folders.push_back(path);
                    break;
                case 2:
                    symlink((random() % 2 ? outside.path() : folders[random() % folders.size()]).c_str(),
                            (path + ".gguf").c_str());
                    break;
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

TEST_F(ModelDiscoveryTest, OllamaListsEveryNamespaceAsOllamaListNamesIt) {
    const struct {
        const char* manifest;  // below manifests/
        const char* name;
    } rows[] = {
        {"registry.ollama.ai/library/llama3/latest", "llama3:latest"},
        {"registry.ollama.ai/jmorgan/tiny/q4", "jmorgan/tiny:q4"},
        {"hf.co/bartowski/Llama-3.2-1B-Instruct-GGUF/Q4_K_M",
         "hf.co/bartowski/Llama-3.2-1B-Instruct-GGUF:Q4_K_M"},
        {"ghcr.io/acme/coder/v1", "ghcr.io/acme/coder:v1"},
        {"localhost:5000/team/m/dev", "localhost:5000/team/m:dev"},
        {"Registry.Ollama.AI/Library/phi3/mini", "phi3:mini"},  // Ollama compares without case
    };
    const std::string manifests = home(".ollama/models/manifests");
    for (const auto& row : rows)
        writeFile(manifests + "/" + row.manifest, R"({"config":{"size":1},"layers":[]})");
    // None of these is a manifest: a stray file where folders belong, a folder where tags belong,
    // links where a namespace or a tag could be.
    writeFile(manifests + "/registry.ollama.ai/README", "x");
    makeDirectories(manifests + "/registry.ollama.ai/library/llama3/not-a-tag");
    writeFile(root.path() + "/elsewhere/ns/m/t", R"({"config":{"size":1},"layers":[]})");
    symlink((root.path() + "/elsewhere/ns").c_str(), (manifests + "/registry.ollama.ai/linked").c_str());
    symlink((manifests + "/ghcr.io/acme/coder/v1").c_str(), (manifests + "/ghcr.io/acme/coder/v2").c_str());

    std::map<std::string, std::string> found;
    for (const auto& model : discovery().scanOllamaModels()) {
        found[model.name] = model.path;
        EXPECT_EQ(model.sizeBytes, 1) << model.name;
    }
    std::map<std::string, std::string> expected;
    for (const auto& row : rows) expected[row.name] = manifests + "/" + row.manifest;
    EXPECT_EQ(found, expected);
    EXPECT_EQ(lines, std::vector<std::string>{"Scanning Ollama models..."});
}

TEST_F(ModelDiscoveryTest, OllamaStoresAreTheUsersOwnAndTheService) {
    const std::string manifest = "/manifests/registry.ollama.ai/library/llama3/latest";
    const std::string moved = root.path() + "/disk/ollama";
    const std::string service = system("/usr/share/ollama/.ollama/models");
    writeFile(home(".ollama/models") + manifest, "{}");
    writeFile(moved + manifest, "{}");
    writeFile(service + "/manifests/registry.ollama.ai/library/mistral/7b", "{}");
    const struct {
        const char* name;
        std::map<std::string, std::string> environment;
        std::vector<std::string> paths;
    } rows[] = {
        {"the default store and the service's",
         {},
         {home(".ollama/models") + manifest, service + "/manifests/registry.ollama.ai/library/mistral/7b"}},
        {"OLLAMA_MODELS moves the user's",
         {{"OLLAMA_MODELS", moved}},
         {moved + manifest, service + "/manifests/registry.ollama.ai/library/mistral/7b"}},
        {"the service's store named as the user's is listed once",
         {{"OLLAMA_MODELS", service}},
         {service + "/manifests/registry.ollama.ai/library/mistral/7b"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        lines.clear();
        std::vector<std::string> paths;
        for (const auto& model : discovery(row.environment).scanOllamaModels()) paths.push_back(model.path);
        EXPECT_EQ(paths, row.paths);
        EXPECT_EQ(lines, std::vector<std::string>(row.paths.size(), "Scanning Ollama models..."));
    }
}

TEST_F(ModelDiscoveryTest, HubCacheIsWhereTheVariablesPutIt) {
    writeFile(home(".cache/huggingface/hub/models--default--m/blobs/a"), "a");
    writeFile(root.path() + "/hf/hub/models--hf-home--m/blobs/a", "a");
    writeFile(root.path() + "/cache/huggingface/hub/models--xdg--m/blobs/a", "a");
    writeFile(root.path() + "/explicit/models--explicit--m/blobs/a", "a");
    const struct {
        const char* name;
        std::map<std::string, std::string> environment;
        const char* model;
    } rows[] = {
        {"default", {}, "default/m"},
        {"XDG cache", {{"XDG_CACHE_HOME", root.path() + "/cache"}}, "xdg/m"},
        {"HF_HOME",
         {{"HF_HOME", root.path() + "/hf"}, {"XDG_CACHE_HOME", root.path() + "/cache"}},
         "hf-home/m"},
        {"HF_HUB_CACHE",
         {{"HF_HUB_CACHE", root.path() + "/explicit"}, {"HF_HOME", root.path() + "/hf"}},
         "explicit/m"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto models = discovery(row.environment).scanHuggingFaceModels();
        ASSERT_EQ(models.size(), 1u);
        EXPECT_EQ(models[0].name, row.model);
    }
}

// A store moved to another disk and linked back is listed where it lies, so that deletion, which
// refuses a path through a link, can act on what is listed; a link inside a store is not followed.
TEST_F(ModelDiscoveryTest, LinkedStoreRootsAreResolvedAndLinksInsideIgnored) {
    const std::string disk = root.path() + "/disk";
    writeFile(disk + "/dot-ollama/models/manifests/registry.ollama.ai/library/llama3/latest", "{}");
    writeFile(disk + "/hub/models--org--m/blobs/a", "a");
    writeFile(disk + "/lmstudio/pub/m/q4.gguf", "gguf");
    writeFile(disk + "/outside/models--org--far/blobs/b", "b");
    writeFile(disk + "/outside/far.gguf", "far");
    symlink((disk + "/outside/models--org--far").c_str(), (disk + "/hub/models--org--linked").c_str());
    symlink((disk + "/outside").c_str(), (disk + "/lmstudio/linked").c_str());
    makeDirectories(home(".cache/huggingface"));
    makeDirectories(home(".lmstudio"));
    symlink((disk + "/dot-ollama").c_str(), home(".ollama").c_str());  // a link above the store counts too
    symlink((disk + "/hub").c_str(), home(".cache/huggingface/hub").c_str());
    symlink((disk + "/lmstudio").c_str(), home(".lmstudio/models").c_str());

    auto d = discovery();
    std::vector<LocalModel> models;
    for (auto found : {d.scanOllamaModels(), d.scanHuggingFaceModels(), d.scanLMStudioModels()}) {
        models.insert(models.end(), found.begin(), found.end());
    }
    std::vector<std::string> paths;
    for (const auto& model : models) {
        paths.push_back(model.path);
        EXPECT_EQ(SafeDeletionEngine().deletionRefusal(model.path), std::nullopt) << model.path;
    }
    EXPECT_EQ(paths, (std::vector<std::string>{
                         disk + "/dot-ollama/models/manifests/registry.ollama.ai/library/llama3/latest",
                         disk + "/hub/models--org--m", disk + "/lmstudio/pub/m/q4.gguf"}));
}

TEST_F(ModelDiscoveryTest, LMStudioAlsoSearchesTheDownloadsFolderOfItsSettings) {
    const std::string chosen = root.path() + "/big/lm-models";
    writeFile(chosen + "/pub/m/chosen.gguf", "c");
    writeFile(home("picked/pub/p.gguf"), "p");
    writeFile(home(".lmstudio/models/pub/default.gguf"), "d");
    const std::string large = R"({"downloadsFolder":")" + chosen + R"(","pad":")" +
                              std::string(ModelDiscovery::kMaximumSettingsBytes, ' ') + "\"}";
    const struct {
        const char* name;
        const char* settings;  // below the home
        std::string text;
        std::vector<std::string> found;
    } rows[] = {
        {"current settings",
         ".lmstudio/settings.json",
         R"({"downloadsFolder":")" + chosen + R"("})",
         {"pub/default.gguf", "pub/m/chosen.gguf"}},
        {"older settings",
         ".cache/lm-studio/settings.json",
         R"({"downloadsFolder":")" + chosen + R"(/"})",
         {"pub/default.gguf", "pub/m/chosen.gguf"}},
        {"a home-relative folder",
         ".lmstudio/settings.json",
         R"({"downloadsFolder":"~/picked"})",
         {"pub/default.gguf", "pub/p.gguf"}},
        {"a default root is searched once",
         ".lmstudio/settings.json",
         R"({"downloadsFolder":")" + home(".lmstudio/models") + R"("})",
         {"pub/default.gguf"}},
        {"a relative folder",
         ".lmstudio/settings.json",
         R"({"downloadsFolder":"big/lm-models"})",
         {"pub/default.gguf"}},
        {"not text", ".lmstudio/settings.json", R"({"downloadsFolder":7})", {"pub/default.gguf"}},
        {"not an object", ".lmstudio/settings.json", R"(["downloadsFolder"])", {"pub/default.gguf"}},
        {"not JSON", ".lmstudio/settings.json", "downloadsFolder=" + chosen, {"pub/default.gguf"}},
        {"too large to be settings", ".lmstudio/settings.json", large, {"pub/default.gguf"}},
        // A folder holding the home is no store: neither listed nor cleaned.
        {"the home itself", ".lmstudio/settings.json", R"({"downloadsFolder":"~"})", {"pub/default.gguf"}},
        {"the home with a slash",
         ".lmstudio/settings.json",
         R"({"downloadsFolder":"~/"})",
         {"pub/default.gguf"}},
        {"a folder above the home",
         ".lmstudio/settings.json",
         R"({"downloadsFolder":")" + root.path() + R"("})",
         {"pub/default.gguf"}},
        {"the root folder", ".lmstudio/settings.json", R"({"downloadsFolder":"/"})", {"pub/default.gguf"}},
    };
    std::unique_ptr<char, decltype(&std::free)> realHome(realpath(home("").c_str(), nullptr), &std::free);
    ASSERT_TRUE(realHome);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        writeFile(home(row.settings), row.text);
        lines.clear();
        std::vector<std::string> names;
        for (const auto& model : discovery({}).scanLMStudioModels()) names.push_back(model.name);
        EXPECT_EQ(names, row.found);
        EXPECT_EQ(lines.size(), row.found.size());
        for (const auto& store : discovery({}).reclaimStores(false).lmStudioRoots)
            EXPECT_FALSE(isSameOrInside(realHome.get(), store)) << store;
        testing::removeTree(home(row.settings));
    }
}

TEST_F(ModelDiscoveryTest, OllamaStoresSayHowTheirModelsGo) {
    writeFile(home(".ollama/models/manifests/registry.ollama.ai/library/m/t"), "{}");
    writeFile(root.path() + "/bin/ollama", "#!/bin/sh\n", 0755);
    writeFile(root.path() + "/plain/ollama", "not executable", 0644);
    makeDirectories(root.path() + "/folder/ollama");
    const std::string service = system(OllamaStores::kServiceStore);
    makeDirectories(service);
    const std::string user = home(".ollama/models"),
                      inUser = user + "/manifests/registry.ollama.ai/library/m/t";
    const struct {
        const char* name;
        std::map<std::string, std::string> environment;
        std::vector<std::string> searchPath;
        OllamaStores expected;
        bool userThroughOllama, serviceThroughOllama;
    } rows[] = {
        {"program on the search path",
         {},
         {root.path() + "/plain", root.path() + "/bin"},
         {user, service, false, true},
         true,
         false},
        {"no program",
         {},
         {root.path() + "/plain", root.path() + "/folder"},
         {user, service, false, false},
         false,
         false},
        {"another server named",
         {{"OLLAMA_HOST", "gpu-box:11434"}},
         {root.path() + "/bin"},
         {user, service, true, true},
         false,
         false},
        {"the service's store as the user's",
         {{"OLLAMA_MODELS", service}},
         {root.path() + "/bin"},
         {service, "", false, true},
         false,
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto locations = UserLocations::fromEnvironment(row.environment, root.path() + "/home");
        OllamaStores stores = OllamaStores::locate(expander(), locations, row.searchPath);
        EXPECT_EQ(stores, row.expected);
        EXPECT_EQ(stores.removesThroughOllama(inUser), row.userThroughOllama);
        EXPECT_EQ(stores.removesThroughOllama(service + "/manifests/registry.ollama.ai/library/m/t"),
                  row.serviceThroughOllama);
    }
}

// Root passes every permission check: a child without those capabilities is held to the modes.
bool dropFilePermissionOverrides() {
    if (geteuid() != 0) return true;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    for (unsigned capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        data[capability / 32].effective &= ~(1u << (capability % 32));
        data[capability / 32].permitted &= ~(1u << (capability % 32));
    }
    return syscall(SYS_capset, &header, data) == 0;
}

// What `body` returns, run in a child held to file permissions.
std::string heldToPermissions(const std::function<std::string()>& body) {
    int channel[2];
    if (pipe(channel) != 0) return "no pipe";
    pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        std::string text = "could not drop the capabilities";
        try {
            if (dropFilePermissionOverrides()) text = body();
        } catch (...) {
            text = "exception";
        }
        ssize_t written = write(channel[1], text.data(), text.size());
        _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    close(channel[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t count; (count = read(channel[0], buffer, sizeof buffer)) > 0;) text.append(buffer, count);
    close(channel[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return text;
}

// "name: deletable" or "name: reason" for each model, one a line.
std::string deletability(const std::vector<LocalModel>& models) {
    std::string text;
    for (const auto& model : models) {
        text += model.name + ": " + (model.canDelete ? "deletable" : model.cannotDeleteReason) + "\n";
        if (model.canDelete != model.cannotDeleteReason.empty()) text += "  (reason and flag disagree)\n";
    }
    return text;
}

TEST_F(ModelDiscoveryTest, ModelsInFoldersThisUserCannotChangeAreMarked) {
    chmod(root.path().c_str(), 0755);
    const std::string library = home(".ollama/models/manifests/registry.ollama.ai/library");
    const std::string service =
        system("/usr/share/ollama/.ollama/models/manifests/registry.ollama.ai/library");
    const std::string hub = home(".cache/huggingface/hub"), lmstudio = home(".lmstudio/models/pub");
    writeFile(library + "/llama3/latest", "{}");
    writeFile(service + "/mistral/7b", "{}");
    writeFile(hub + "/models--org--m/blobs/a", "a");
    writeFile(lmstudio + "/q4.gguf", "g");
    writeFile(root.path() + "/bin/ollama", "#!/bin/sh\n", 0755);
    for (const std::string& folder : {library + "/llama3", service + "/mistral", hub, lmstudio}) {
        ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    }
    const std::string denied = ": Permission denied";
    const std::string others = "mistral:7b: " + service + "/mistral" + denied + "\norg/m: " + hub + denied +
                               "\npub/q4.gguf: " + lmstudio + denied + "\n";
    const struct {
        const char* name;
        std::map<std::string, std::string> environment;
        std::vector<std::string> searchPath;
        std::string expected;
    } rows[] = {
        {"ollama removes the user's model",
         {},
         {root.path() + "/bin"},
         "llama3:latest: deletable\n" + others},
        {"no ollama program",
         {},
         {},
         "llama3:latest: No ollama program is on the search path, and " + library + "/llama3" + denied +
             "\n" + others},
        {"another server named",
         {{"OLLAMA_HOST", "gpu-box"}},
         {root.path() + "/bin"},
         "llama3:latest: OLLAMA_HOST names another Ollama server, and " + library + "/llama3" + denied +
             "\n" + others},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string found = heldToPermissions([&] {
            auto d = discovery(row.environment, row.searchPath);
            std::vector<LocalModel> models;
            for (auto part : {d.scanOllamaModels(), d.scanHuggingFaceModels(), d.scanLMStudioModels()}) {
                models.insert(models.end(), part.begin(), part.end());
            }
            return deletability(models);
        });
        EXPECT_EQ(found, row.expected);
    }
    for (const std::string& folder : {library + "/llama3", service + "/mistral", hub, lmstudio})
        chmod(folder.c_str(), 0755);
    // Where the folders can be changed, every model can be deleted, with or without ollama.
    std::string writable =
        heldToPermissions([&] { return deletability(discovery({}, {}).scanOllamaModels()); });
    EXPECT_EQ(writable, "llama3:latest: deletable\nmistral:7b: deletable\n");
}

TEST_F(ModelDiscoveryTest, ServiceStoreClosedToThisUserIsPassedOverSilently) {
    chmod(root.path().c_str(), 0755);
    writeFile(system("/usr/share/ollama/.ollama/models/manifests/registry.ollama.ai/library/mistral/7b"),
              "{}");
    // Like the service user's home, which only that user may enter.
    ASSERT_EQ(chmod(system("/usr/share/ollama").c_str(), 0), 0);
    std::string found = heldToPermissions([&] {
        auto models = discovery().scanOllamaModels();
        return deletability(models) + std::to_string(lines.size()) + " lines";
    });
    chmod(system("/usr/share/ollama").c_str(), 0755);
    EXPECT_EQ(found, "0 lines");
}

TEST(LocalModel, IdentityAndEquality) {
    LocalModel a{"m", "Ollama", 1, "/p", false};
    LocalModel b = a;
    b.isSelected = true;
    EXPECT_NE(a, b);
    EXPECT_EQ(a.id(), b.id());
    EXPECT_EQ(a.id(), std::string("Ollama\0/p", 9));
}

TEST(ByteCount, ThreeFiguresInDecimalUnits) {
    const struct {
        int64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 B"},
        {1, "1 B"},
        {999, "999 B"},
        {1000, "1 KB"},
        {20'000, "20 KB"},
        {12'345, "12.3 KB"},
        {999'400, "999 KB"},
        {999'600, "1 MB"},
        {1'234'567, "1.23 MB"},
        {4'920'000'000, "4.92 GB"},
        {4'900'000'000, "4.9 GB"},
        {3'456'000'000'000, "3.46 TB"},
        {-20'000, "-20 KB"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatByteCount(c.bytes), c.text) << c.bytes;
    EXPECT_EQ(formatDockerSize("4.92GB"), "4.92 GB") << "Docker's sizes in the same style";
    EXPECT_EQ(formatDockerSize("1.23kB"), "1.23 KB");
    EXPECT_EQ(formatDockerSize("N/A"), "N/A");
}

}  // namespace
}  // namespace tarnwick
