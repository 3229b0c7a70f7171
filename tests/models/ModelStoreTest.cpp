#include "models/ModelStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>

#include "support/PlantedModelStores.h"
#include "support/ScratchHome.h"

namespace tarnwick {
namespace {

using testing::backdate;
using testing::ScratchDirectory;
using testing::writeFile;

time_t usedAt(const std::string& path) {
    struct stat info;
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return std::max(info.st_atime, info.st_mtime);
}

LocalModel model(const char* source, const std::string& path) {
    return LocalModel{"m", source, 0, path, false};
}

TEST(ModelStoreRegistry, EveryKindHasOneStoreAndTheReclaimKindsAreSplitWithoutOverlap) {
    std::multiset<ReclaimKind> claimed;
    for (ModelStoreKind kind :
         {ModelStoreKind::ollama, ModelStoreKind::huggingFace, ModelStoreKind::lmStudio}) {
        const ModelStore* store = modelStore(kind);
        ASSERT_NE(store, nullptr) << modelStoreName(kind);
        EXPECT_EQ(store->kind(), kind);
        EXPECT_EQ(std::count(modelStores().begin(), modelStores().end(), store), 1);
        for (ReclaimKind reclaim : store->reclaimKinds()) claimed.insert(reclaim);
    }
    EXPECT_EQ(modelStores().size(), 3u);
    // The duplicate search spans the stores: every other kind belongs to exactly one.
    for (ReclaimKind kind : kReclaimKinds)
        EXPECT_EQ(claimed.count(kind), kind == ReclaimKind::duplicates ? 0u : 1u) << reclaimKindName(kind);
}

TEST(ModelStoreKindOfSource, OnlyTheTextsDiscoveryWritesNameAStore) {
    struct Row {
        const char* source;
        std::optional<ModelStoreKind> store;
    } rows[] = {
        {"Ollama", ModelStoreKind::ollama},
        {"HuggingFace / vLLM", ModelStoreKind::huggingFace},
        {"HuggingFace dataset", ModelStoreKind::huggingFace},
        {"LM Studio (GGUF)", ModelStoreKind::lmStudio},
        {"ollama", std::nullopt},
        {"HuggingFace", std::nullopt},
        {"LM Studio", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : rows) EXPECT_EQ(modelStoreOfSource(row.source), row.store) << row.source;
}

TEST(ModelStoreLastUse, AnOllamaModelWasLastUsedWhenItsNewestBlobWas) {
    ScratchDirectory root("last-use");
    testing::PlantedOllamaStore store(root.path() + "/models");
    std::string config = store.blob("config");
    std::string older = store.blob("older layer");
    std::string newer = store.blob("newer layer");
    std::string unrelated = store.blob("another model's layer");
    std::string manifest = store.manifest("m", "latest", config, {older, newer});
    backdate(manifest, 10 * 86400);
    backdate(store.blobPath(config), 9 * 86400);
    backdate(store.blobPath(older), 5 * 86400);
    backdate(store.blobPath(newer), 2 * 86400);
    backdate(store.blobPath(unrelated), 0);

    const ModelStore& ollama = *modelStore(ModelStoreKind::ollama);
    EXPECT_EQ(ollama.lastUse(model("Ollama", manifest)), usedAt(store.blobPath(newer)));
    EXPECT_EQ(ollama.lastUse(model("Ollama", root.path() + "/models/manifests/gone")), std::nullopt);
}

TEST(ModelStoreLastUse, AHubRepositoryWasLastUsedWhenItsNewestBlobWas) {
    ScratchDirectory root("last-use");
    testing::PlantedHubRepository repository(root.path() + "/hub/models--org--m");
    repository.file("abc", "config.json", "one", "{}");
    repository.file("abc", "model.safetensors", "two", "weights");
    backdate(repository.blobPath("one"), 4 * 86400);
    backdate(repository.blobPath("two"), 3 * 86400);

    const ModelStore& hub = *modelStore(ModelStoreKind::huggingFace);
    EXPECT_EQ(hub.lastUse(model("HuggingFace / vLLM", repository.folder())),
              usedAt(repository.blobPath("two")));
    writeFile(root.path() + "/hub/models--org--empty/refs/main", "abc");
    EXPECT_EQ(hub.lastUse(model("HuggingFace / vLLM", root.path() + "/hub/models--org--empty")), std::nullopt)
        << "without blobs nothing tells when it was used";
}

TEST(ModelStoreLastUse, AGgufFileWasLastUsedWhenItWas) {
    ScratchDirectory root("last-use");
    std::string file = root.path() + "/publisher/model/q4.gguf";
    writeFile(file, "GGUF");
    backdate(file, 7 * 86400);
    const ModelStore& lmStudio = *modelStore(ModelStoreKind::lmStudio);
    EXPECT_EQ(lmStudio.lastUse(model("LM Studio (GGUF)", file)), usedAt(file));
    EXPECT_EQ(lmStudio.lastUse(model("LM Studio (GGUF)", file + ".gone")), std::nullopt);
}

}  // namespace
}  // namespace tarnwick
