#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "deletion/SafeDeletionEngine.h"
#include "models/ModelDeletionService.h"
#include "models/ModelDiscovery.h"
#include "models/ModelStore.h"
#include "models/ModelTimes.h"
#include "models/ReclaimScan.h"
#include "process/ShellCommandRunner.h"
#include "support/PlantedModelStores.h"
#include "support/ScratchHome.h"
#include "support/TreeSnapshot.h"

namespace tarnwick {
namespace {

using testing::backdate;
using testing::makeDirectories;
using testing::touchAccess;
using testing::writeFile;

class FileModelStoresTest : public ::testing::Test {
protected:
    std::string home(const std::string& relative) const { return root.path() + "/home/" + relative; }
    std::string system(const std::string& absolute) const { return root.path() + "/system" + absolute; }
    // As `--root` expands: the home for "~", the system root for any other absolute path.
    ModelDiscovery discovery(const std::map<std::string, std::string>& environment = {}) const {
        auto expand = [this](const std::string& p) {
            if (p[0] == '~') return root.path() + "/home" + p.substr(1);
            return p[0] == '/' ? system(p) : p;
        };
        return ModelDiscovery(expand, [](const std::string&) {},
                              UserLocations::fromEnvironment(environment, root.path() + "/home"), {});
    }
    static std::vector<LocalModel> ofStore(const std::vector<LocalModel>& models, ModelStoreKind kind) {
        std::vector<LocalModel> found;
        std::copy_if(models.begin(), models.end(), std::back_inserter(found),
                     [&](const LocalModel& model) { return model.store() == kind; });
        return found;
    }

    testing::ScratchDirectory root{"file-stores"};
};

// Each store's folder laid out as its tool writes it, beside what is no model: partial downloads,
// the tool's own notes, files of other kinds.
TEST_F(FileModelStoresTest, EachStoreFindsItsWeightFilesWhereItsVariablesPutThem) {
    struct Row {
        const char* name;
        ModelStoreKind store;
        std::map<std::string, std::string> environment;
        /// Files below the scratch root, and their contents.
        std::map<std::string, std::string> files;
        /// name -> size
        std::map<std::string, int64_t> expected;
    };
    const std::string llama = "home/.cache/llama.cpp/";
    const std::string file = "bartowski_Llama-3.2-1B-Instruct-GGUF_Llama-3.2-1B-Instruct-Q4_K_M.gguf";
    std::vector<Row> rows = {
        {"llama.cpp's default cache",
         ModelStoreKind::llamaCpp,
         {},
         {{llama + file, "GGUF1234"},
          {llama + file + ".etag", "\"abc\""},
          {llama + "manifest=bartowski=Llama-3.2-1B-Instruct-GGUF=latest.json", "{}"},
          {llama + "unsloth_Qwen3-0.6B-GGUF_Qwen3-0.6B-Q8_0.gguf.downloadInProgress", "GG"}},
         {{file, 8}}},
        {"LLAMA_CACHE in the home",
         ModelStoreKind::llamaCpp,
         {{"LLAMA_CACHE", root.path() + "/home/weights/llama"}},
         {{"home/weights/llama/org_repo_model.gguf", "GGUF"}, {llama + "ignored_now.gguf", "G"}},
         {{"org_repo_model.gguf", 4}}},
        {"LLAMA_CACHE outside the home is where the user put it, as the other stores' variables",
         ModelStoreKind::llamaCpp,
         {{"LLAMA_CACHE", root.path() + "/disk/llama"}},
         {{"disk/llama/org_repo_model.gguf", "GGUF"}},
         {{"org_repo_model.gguf", 4}}},
        {"GPT4All's folder, an unfinished download left out",
         ModelStoreKind::gpt4All,
         {},
         {{"home/.local/share/nomic.ai/GPT4All/Meta-Llama-3-8B-Instruct.Q4_0.gguf", "GGUF12"},
          {"home/.local/share/nomic.ai/GPT4All/ggml-gpt4all-j-v1.3-groovy.bin", "ggml"},
          {"home/.local/share/nomic.ai/GPT4All/incomplete-mistral-7b-openorca.gguf2.Q4_0.gguf", "GG"},
          {"home/.local/share/nomic.ai/GPT4All/localdocs_v2.db", "db"}},
         {{"Meta-Llama-3-8B-Instruct.Q4_0.gguf", 6}, {"ggml-gpt4all-j-v1.3-groovy.bin", 4}}},
        {"GPT4All under XDG_DATA_HOME",
         ModelStoreKind::gpt4All,
         {{"XDG_DATA_HOME", root.path() + "/home/data"}},
         {{"home/data/nomic.ai/GPT4All/Phi-3-mini-4k-instruct.Q4_0.gguf", "GGUF"}},
         {{"Phi-3-mini-4k-instruct.Q4_0.gguf", 4}}},
        {"Jan's model folders, whole",
         ModelStoreKind::jan,
         {},
         {{"home/.local/share/Jan/data/llamacpp/models/Jan-nano-4b-Q4_K_M/model.gguf", "GGUF1"},
          {"home/.local/share/Jan/data/llamacpp/models/Jan-nano-4b-Q4_K_M/model.yml", "name: x\n"},
          {"home/.local/share/Jan/data/llamacpp/models/half-imported/model.yml", "name: y\n"},
          {"home/.local/share/Jan/data/models/tinyllama-1.1b/tinyllama-1.1b-chat-v1.0.Q4_K_M.gguf", "GG"},
          {"home/.local/share/Jan/data/models/tinyllama-1.1b/model.json", "{}"}},
         {{"Jan-nano-4b-Q4_K_M", 13}, {"tinyllama-1.1b", 4}}},
        {"PyTorch hub checkpoints",
         ModelStoreKind::torchHub,
         {},
         {{"home/.cache/torch/hub/checkpoints/resnet18-f37072fd.pth", "PK12"},
          {"home/.cache/torch/hub/checkpoints/vgg16-397923af.pth.3b1a9c0d2e4f.partial", "PK"},
          {"home/.cache/torch/hub/pytorch_vision_main/hubconf.py", "dependencies = []\n"}},
         {{"resnet18-f37072fd.pth", 4}}},
        {"TORCH_HOME",
         ModelStoreKind::torchHub,
         {{"TORCH_HOME", root.path() + "/home/torch"}},
         {{"home/torch/hub/checkpoints/dinov2_vits14_pretrain.pth", "PK"}},
         {{"dinov2_vits14_pretrain.pth", 2}}},
        {"Whisper's models",
         ModelStoreKind::whisper,
         {},
         {{"home/.cache/whisper/base.en.pt", "PK123"},
          {"home/.cache/whisper/large-v3-turbo.pt", "PK"},
          {"home/.cache/whisper/notes.txt", "x"},
          // Whisper saves only the models it knows by name: any other checkpoint there is the user's.
          {"home/.cache/whisper/my-finetune.pt", "PK"},
          {"home/.cache/whisper/runs/epoch3.pt", "PK"}},
         {{"base.en.pt", 5}, {"large-v3-turbo.pt", 2}}},
        {"Whisper under XDG_CACHE_HOME",
         ModelStoreKind::whisper,
         {{"XDG_CACHE_HOME", root.path() + "/home/cache"}},
         {{"home/cache/whisper/tiny.pt", "PK"}, {"home/.cache/whisper/base.pt", "PK"}},
         {{"tiny.pt", 2}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testing::removeTree(root.path());
        makeDirectories(root.path() + "/home");
        for (const auto& [path, contents] : row.files) writeFile(root.path() + "/" + path, contents);
        std::map<std::string, int64_t> found;
        for (const auto& model : ofStore(discovery(row.environment).findModels(), row.store)) {
            found[model.name] = model.sizeBytes;
            EXPECT_TRUE(model.canDelete) << model.cannotDeleteReason;
        }
        EXPECT_EQ(found, row.expected);
    }
}

TEST_F(FileModelStoresTest, ALinkedWeightFileIsNoModelAndALinkedFolderIsNotEntered) {
    writeFile(home("elsewhere/real.gguf"), "GGUF");
    makeDirectories(home(".cache/llama.cpp"));
    ASSERT_EQ(
        symlink(home("elsewhere/real.gguf").c_str(), home(".cache/llama.cpp/org_repo_link.gguf").c_str()), 0);
    makeDirectories(home(".local/share/Jan/data/llamacpp/models"));
    ASSERT_EQ(
        symlink(home("elsewhere").c_str(), home(".local/share/Jan/data/llamacpp/models/linked").c_str()), 0);
    auto models = discovery().findModels();
    EXPECT_TRUE(ofStore(models, ModelStoreKind::llamaCpp).empty());
    EXPECT_TRUE(ofStore(models, ModelStoreKind::jan).empty());
}

TEST_F(FileModelStoresTest, ALlamaCppModelGoesWithItsEtagAndLeavesTheSharedManifest) {
    const std::string cache = home(".cache/llama.cpp/");
    const std::string weights = cache + "org_repo_model-Q4_K_M.gguf";
    writeFile(weights, "GGUF1234");
    writeFile(weights + ".etag", "\"abc\"");
    writeFile(cache + "manifest=org=repo=latest.json", "{}");
    writeFile(cache + "org_repo_model-Q8_0.gguf.downloadInProgress", "GG");
    auto models = ofStore(discovery().findModels(), ModelStoreKind::llamaCpp);
    ASSERT_EQ(models.size(), 1u);

    ModelDeletionService service(std::make_shared<ShellCommandRunner>());
    InodeLedger ledger;
    auto plan = service.plan(models[0].name, models[0].source, models[0].path, ledger);
    ASSERT_EQ(plan.targets.size(), 2u);
    EXPECT_EQ(plan.targets[0].path + "|" + plan.targets[1].path, weights + "|" + weights + ".etag");

    auto result = service.deleteModel(models[0].name, models[0].source, models[0].path);
    EXPECT_TRUE(result.succeeded) << result.message;
    EXPECT_FALSE(testing::exists(weights));
    EXPECT_FALSE(testing::exists(weights + ".etag"));
    EXPECT_TRUE(testing::exists(cache + "manifest=org=repo=latest.json"));
    EXPECT_TRUE(testing::exists(cache + "org_repo_model-Q8_0.gguf.downloadInProgress"));
}

TEST_F(FileModelStoresTest, AJanModelGoesAsItsFolder) {
    const std::string folder = home(".local/share/Jan/data/llamacpp/models/qwen3-4b");
    writeFile(folder + "/model.gguf", "GGUF");
    writeFile(folder + "/model.yml", "model_path: model.gguf\n");
    writeFile(home(".local/share/Jan/data/llamacpp/models/other/model.gguf"), "GGUF");
    auto models = ofStore(discovery().findModels(), ModelStoreKind::jan);
    ASSERT_EQ(models.size(), 2u);
    const auto& qwen = models[1].name == "qwen3-4b" ? models[1] : models[0];
    ModelDeletionService service(std::make_shared<ShellCommandRunner>());
    auto result = service.deleteModel(qwen.name, qwen.source, qwen.path);
    EXPECT_TRUE(result.succeeded) << result.message;
    EXPECT_FALSE(testing::exists(folder));
    EXPECT_TRUE(testing::exists(home(".local/share/Jan/data/llamacpp/models/other/model.gguf")));
}

TEST_F(FileModelStoresTest, TheScanFillsWhenEachModelWasLastReadAndWritten) {
    const std::string whisper = home(".cache/whisper/small.pt");
    writeFile(whisper, "PK");
    backdate(whisper, 30 * 86400);
    touchAccess(whisper, 3 * 86400);
    const std::string jan = home(".local/share/Jan/data/llamacpp/models/m");
    writeFile(jan + "/a.gguf", "G");
    writeFile(jan + "/b.gguf", "G");
    writeFile(jan + "/model.yml", "x");
    backdate(jan + "/a.gguf", 10 * 86400);
    backdate(jan + "/b.gguf", 20 * 86400);
    touchAccess(jan + "/b.gguf", 5 * 86400);

    struct stat small, a, b;
    ASSERT_EQ(lstat(whisper.c_str(), &small), 0);
    ASSERT_EQ(lstat((jan + "/a.gguf").c_str(), &a), 0);
    ASSERT_EQ(lstat((jan + "/b.gguf").c_str(), &b), 0);
    // Where this scratch folder's mount does not record reads, the scan must say it does not know.
    const bool recorded = AccessTimeRecording::current().recordsAccess(root.path());
    auto models = discovery().findModels();
    auto whisperModels = ofStore(models, ModelStoreKind::whisper);
    auto janModels = ofStore(models, ModelStoreKind::jan);
    ASSERT_EQ(whisperModels.size(), 1u);
    ASSERT_EQ(janModels.size(), 1u);
    EXPECT_EQ(whisperModels[0].lastChanged, small.st_mtime);
    EXPECT_EQ(whisperModels[0].lastUsed, recorded ? std::optional<time_t>(small.st_atime) : std::nullopt);
    EXPECT_EQ(janModels[0].lastChanged, a.st_mtime);
    EXPECT_EQ(janModels[0].lastUsed, recorded ? std::optional<time_t>(b.st_atime) : std::nullopt);
}

TEST(AccessTimeRecording, AMountWithNoatimeDoesNotTellWhenAFileWasRead) {
    const std::string mountInfo =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "40 22 8:2 / /data rw,noatime shared:2 - ext4 /dev/sda2 rw\n"
        "41 40 8:3 / /data/fast rw,relatime shared:3 - xfs /dev/sda3 rw\n"
        "42 22 8:4 / /media/my\\040disk ro,nosuid,noatime - vfat /dev/sdb1 ro\n"
        "43 22 0:50 / /srv rw,strictatime - tmpfs tmpfs rw\n"
        "44 43 0:51 / /srv rw,noatime - tmpfs tmpfs rw\n"
        "not a mount line\n";
    const auto recording = AccessTimeRecording::fromMountInfo(mountInfo);
    struct Row {
        const char* path;
        bool records;
    } rows[] = {
        {"/home/user/.cache/whisper/base.pt", true},
        {"/data/models/a.gguf", false},
        {"/data", false},
        {"/data/fast/a.gguf", true},
        {"/data/faster/a.gguf", false},
        {"/media/my disk/model.pt", false},
        {"/srv/x", false},  // the later mount over the same point is the one seen
    };
    for (const auto& row : rows) EXPECT_EQ(recording.recordsAccess(row.path), row.records) << row.path;
    EXPECT_FALSE(AccessTimeRecording::fromMountInfo("").recordsAccess("/home/user/a.gguf"))
        << "without a mount table nothing is known";
}

TEST(UserLocationsOfStores, TheVariablesResolveAsEachToolReadsThem) {
    const std::string home = "/home/u";
    struct Row {
        const char* name;
        std::map<std::string, std::string> environment;
        std::string xet, llama, torch, whisper;
    } rows[] = {
        {"defaults",
         {},
         "/home/u/.cache/huggingface/xet",
         "/home/u/.cache/llama.cpp",
         "/home/u/.cache/torch",
         "/home/u/.cache/whisper"},
        {"XDG_CACHE_HOME",
         {{"XDG_CACHE_HOME", "/c"}},
         "/c/huggingface/xet",
         "/c/llama.cpp",
         "/c/torch",
         "/c/whisper"},
        {"HF_HOME, LLAMA_CACHE, TORCH_HOME",
         {{"HF_HOME", "~/hf"}, {"LLAMA_CACHE", "/l/"}, {"TORCH_HOME", "/t"}},
         "/home/u/hf/xet",
         "/l",
         "/t",
         "/home/u/.cache/whisper"},
        {"HF_XET_CACHE wins over HF_HOME",
         {{"HF_HOME", "/hf"}, {"HF_XET_CACHE", "/x"}},
         "/x",
         "/home/u/.cache/llama.cpp",
         "/home/u/.cache/torch",
         "/home/u/.cache/whisper"},
        {"relative values are ignored",
         {{"HF_XET_CACHE", "x"}, {"LLAMA_CACHE", "l"}, {"TORCH_HOME", "t"}},
         "/home/u/.cache/huggingface/xet",
         "/home/u/.cache/llama.cpp",
         "/home/u/.cache/torch",
         "/home/u/.cache/whisper"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto locations = UserLocations::fromEnvironment(row.environment, home);
        EXPECT_EQ(locations.huggingFaceXetCache, row.xet);
        EXPECT_EQ(locations.llamaCppCache, row.llama);
        EXPECT_EQ(locations.torchHome, row.torch);
        EXPECT_EQ(locations.whisperCache, row.whisper);
    }
}

TEST_F(FileModelStoresTest, TheXetCacheIsReclaimableWholeUnlessADownloadWritesToIt) {
    const std::string xet = home(".cache/huggingface/xet");
    const std::string endpoint = xet + "/https___cas-server_xethub_hf_co";
    writeFile(endpoint + "/chunk-cache/AA/AAAAbbbb/00000000000000000000", "chunk");
    writeFile(endpoint + "/shard-cache/5a1c0ffee.mdb", "shard!");
    writeFile(xet + "/logs/xet_20260101.log", "log");
    // A linked endpoint folder is not the cache's own: what it leads to is never proposed.
    writeFile(home("elsewhere/chunk-cache/CC/file"), "kept");
    backdate(home("elsewhere/chunk-cache/CC/file"), 3 * 86400);
    ASSERT_EQ(symlink(home("elsewhere").c_str(), (xet + "/linked-endpoint").c_str()), 0);
    for (const auto& file : {endpoint + "/chunk-cache/AA/AAAAbbbb/00000000000000000000",
                             endpoint + "/shard-cache/5a1c0ffee.mdb"})
        backdate(file, 3 * 86400);
    auto stores = discovery().reclaimStores(false);
    ASSERT_FALSE(stores.huggingFaceXetCache.empty());
    auto report = scanReclaimable(stores);
    std::vector<ReclaimFinding> xetFindings;
    for (const auto& finding : report.findings)
        if (finding.kind == ReclaimKind::huggingFaceXetCache) xetFindings.push_back(finding);
    ASSERT_EQ(xetFindings.size(), 1u);
    EXPECT_EQ(xetFindings[0].paths,
              (std::vector<std::string>{endpoint + "/chunk-cache", endpoint + "/shard-cache"}));
    EXPECT_EQ(xetFindings[0].sizeBytes, 11);

    writeFile(endpoint + "/chunk-cache/BB/BBBBcccc/00000000000000000000", "new");
    report = scanReclaimable(stores);
    EXPECT_TRUE(std::none_of(report.findings.begin(), report.findings.end(), [](const ReclaimFinding& f) {
        return f.kind == ReclaimKind::huggingFaceXetCache;
    })) << "a chunk written in the last hour belongs to a download that may be running";
}

// Downloads the tools left unfinished, untouched for a day, are proposed one by one; one written
// to since may still be resumed, and the weights beside them are never proposed.
TEST_F(FileModelStoresTest, UnfinishedDownloadsLeftForADayAreReclaimable) {
    struct Planted {
        std::string path;
        long age;
    };
    const std::string llama = home(".cache/llama.cpp/"), gpt4all = home(".local/share/nomic.ai/GPT4All/"),
                      torch = home(".cache/torch/hub/checkpoints/");
    const std::vector<Planted> planted = {
        {llama + "org_repo_model-Q4_K_M.gguf", 3 * 86400},
        {llama + "org_repo_model-Q8_0.gguf.downloadInProgress", 2 * 86400},
        {llama + "org_repo_other-Q8_0.gguf.downloadInProgress", 600},
        {gpt4all + "incomplete-Meta-Llama-3-8B-Instruct.Q4_0.gguf", 5 * 86400},
        {gpt4all + "Meta-Llama-3-8B-Instruct.Q4_0.gguf", 5 * 86400},
        {torch + "resnet50-0676ba61.pth.9f86d081884c7d65.partial", 2 * 86400},
        {torch + "resnet50-11ad3fa6.pth", 2 * 86400},
    };
    for (const auto& file : planted) {
        writeFile(file.path, "partial");
        backdate(file.path, file.age);
    }
    auto report = scanReclaimable(discovery().reclaimStores(false));
    std::map<ReclaimKind, std::vector<std::string>> found;
    for (const auto& finding : report.findings) {
        for (const auto& path : finding.paths) found[finding.kind].push_back(path);
        EXPECT_EQ(finding.sizeBytes, 7) << finding.description;
    }
    EXPECT_EQ(found, (std::map<ReclaimKind, std::vector<std::string>>{
                         {ReclaimKind::llamaCppPartials, {planted[1].path}},
                         {ReclaimKind::gpt4AllPartials, {planted[3].path}},
                         {ReclaimKind::torchHubPartials, {planted[5].path}},
                     }));
}

}  // namespace
}  // namespace tarnwick
