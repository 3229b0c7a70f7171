/*
 * Checks the registry of model stores and the rules by which a store dates a model's last use. The
 * registry tests tie kinds, stores, reclaim kinds and source texts to one another. The last-use
 * tests plant a small store in a scratch directory, give its files distinct ages, and compare the
 * answer with the times lstat reads back from the same files. Ages are set only after the files
 * are written, because writing would renew their times.
 */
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

// Uses lstat, so a symbolic link would report its own times and not its target's. A failed call is
// recorded without stopping the test, and the zeroed struct is returned.
struct stat statusOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info;
}

// Only the source and path vary between the tests; the other fields hold fixed filler.
LocalModel model(const char* source, const std::string& path) {
    return LocalModel{"m", source, 0, path, false};
}

TEST(ModelStoreRegistry, EveryKindHasOneStoreAndTheReclaimKindsAreSplitWithoutOverlap) {
    // A multiset keeps repeats, so a kind claimed by two stores counts as 2 where a set would hide
    // the overlap.
    std::multiset<ReclaimKind> claimed;
    const ModelStoreKind kinds[] = {
        ModelStoreKind::ollama,   ModelStoreKind::huggingFace, ModelStoreKind::lmStudio,
        ModelStoreKind::llamaCpp, ModelStoreKind::gpt4All,     ModelStoreKind::jan,
        ModelStoreKind::torchHub, ModelStoreKind::whisper,     ModelStoreKind::xetCache};
    for (ModelStoreKind kind : kinds) {
        const ModelStore* store = modelStore(kind);
        // Must be fatal, since the next line dereferences the pointer.
        ASSERT_NE(store, nullptr) << modelStoreName(kind);
        EXPECT_EQ(store->kind(), kind);
        EXPECT_EQ(std::count(modelStores().begin(), modelStores().end(), store), 1);
        for (ReclaimKind reclaim : store->reclaimKinds()) claimed.insert(reclaim);
    }
    // The loop found a different store for each listed kind, so equal sizes mean the registry
    // holds nothing beyond them.
    EXPECT_EQ(modelStores().size(), std::size(kinds));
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
        {"llama.cpp cache", ModelStoreKind::llamaCpp},
        {"GPT4All", ModelStoreKind::gpt4All},
        {"Jan", ModelStoreKind::jan},
        {"PyTorch hub", ModelStoreKind::torchHub},
        {"Whisper", ModelStoreKind::whisper},
        {"HuggingFace Xet cache", std::nullopt},
        {"ollama", std::nullopt},
        {"HuggingFace", std::nullopt},
        {"LM Studio", std::nullopt},
        {"", std::nullopt},
    };
    // Matching is exact: a change of case ("ollama") or a shortened text ("LM Studio") gives no
    // store. The Xet cache text gives none either, although that kind has a store.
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
    // The blob outside the manifest gets age 0, the newest of all, so a search of every blob would
    // return the wrong access time.
    backdate(store.blobPath(unrelated), 0);
    // The blob with the older modification, 5 days, gets the newest access among the manifest's
    // blobs, one hour, so access can't be inferred from modification order.
    testing::touchAccess(store.blobPath(older), 3600);

    const ModelStore& ollama = *modelStore(ModelStoreKind::ollama);
    // Changed when `ollama list` says it was modified: when its manifest was written.
    EXPECT_EQ(ollama.lastUse(model("Ollama", manifest)),
              (ModelTimes{statusOf(store.blobPath(older)).st_atime, statusOf(manifest).st_mtime}));
    // A manifest that doesn't exist yields empty times.
    EXPECT_EQ(ollama.lastUse(model("Ollama", root.path() + "/models/manifests/gone")), ModelTimes{});
}

TEST(ModelStoreLastUse, AHubRepositoryWasLastUsedWhenItsNewestBlobWas) {
    ScratchDirectory root("last-use");
    testing::PlantedHubRepository repository(root.path() + "/hub/models--org--m");
    repository.file("abc", "config.json", "one", "{}");
    repository.file("abc", "model.safetensors", "two", "weights");
    backdate(repository.blobPath("one"), 4 * 86400);
    backdate(repository.blobPath("two"), 3 * 86400);
    // Splits the answer over two files: "one" has the newest access, an hour ago, and "two" the
    // newest modification, 3 days against 4. Taking both times from a single blob would fail.
    testing::touchAccess(repository.blobPath("one"), 3600);

    // As `hf cache ls` reads them: the newest access and the newest modification among the blobs.
    const ModelStore& hub = *modelStore(ModelStoreKind::huggingFace);
    EXPECT_EQ(hub.lastUse(model("HuggingFace / vLLM", repository.folder())),
              (ModelTimes{statusOf(repository.blobPath("one")).st_atime,
                          statusOf(repository.blobPath("two")).st_mtime}));
    writeFile(root.path() + "/hub/models--org--empty/refs/main", "abc");
    EXPECT_EQ(hub.lastUse(model("HuggingFace / vLLM", root.path() + "/hub/models--org--empty")), ModelTimes{})
        << "without blobs nothing tells when it was used";
}

TEST(ModelStoreLastUse, AGgufFileWasLastUsedWhenItWas) {
    ScratchDirectory root("last-use");
    std::string file = root.path() + "/publisher/model/q4.gguf";
    writeFile(file, "GGUF");
    backdate(file, 7 * 86400);
    // Access at one day and modification at seven keep the two times apart, so swapping them would
    // be noticed.
    testing::touchAccess(file, 86400);
    const ModelStore& lmStudio = *modelStore(ModelStoreKind::lmStudio);
    EXPECT_EQ(lmStudio.lastUse(model("LM Studio (GGUF)", file)),
              (ModelTimes{statusOf(file).st_atime, statusOf(file).st_mtime}));
    EXPECT_EQ(lmStudio.lastUse(model("LM Studio (GGUF)", file + ".gone")), ModelTimes{});
}

}  // namespace
}  // namespace tarnwick
