// What an Ollama store proves about its blobs' use: nothing is called unused on a tree the reader
// does not understand, on one store of several that share blobs, or while a pull may go on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "deletion/SafeDeletionEngine.h"
#include "models/ReclaimCleaner.h"
#include "models/ReclaimScan.h"
#include "support/PlantedModelStores.h"
#include "support/ScratchHome.h"
#include "support/ScratchMount.h"
#include "support/TreeSnapshot.h"

namespace tarnwick {
namespace {

using testing::backdate;
using testing::exists;
using testing::makeDirectories;
using testing::writeFile;

ReclaimReport scan(const std::vector<std::string>& stores) {
    return scanReclaimable({stores, "", {}, false, ""});
}

std::vector<std::string> pathsOf(const ReclaimReport& report, ReclaimKind kind) {
    std::vector<std::string> paths;
    for (const auto& finding : report.ofKinds({kind}))
        paths.insert(paths.end(), finding.paths.begin(), finding.paths.end());
    return paths;
}

bool warned(const ReclaimReport& report, const std::string& part) {
    return std::any_of(report.warnings.begin(), report.warnings.end(),
                       [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

TEST(OllamaManifestTreeTest, AnEntryOllamaWouldNotWriteKeepsEveryBlob) {
    struct Row {
        const char* name;
        /// Plants the odd entry, whose model needs `weights`; returns it below manifests/.
        std::function<std::string(testing::PlantedOllamaStore&, const std::string& config,
                                  const std::string& weights)>
            plant;
        const char* reason;
    };
    const Row rows[] = {
        {"one level deeper",
         [](auto& store, auto& config, auto& weights) {
             store.manifestAt("registry.ollama.ai/library/llama3/latest/manifest", config, {weights});
             return std::string("registry.ollama.ai/library/llama3/latest");
         },
         ": a folder where a tag file belongs"},
        {"a tag file where a namespace folder belongs",
         [](auto& store, auto& config, auto& weights) {
             store.manifestAt("registry.ollama.ai/llama3", config, {weights});
             return std::string("registry.ollama.ai/llama3");
         },
         ": not a folder, where Ollama keeps"},
        {"a namespace with a dot",
         [](auto& store, auto& config, auto& weights) {
             store.manifestAt("registry.ollama.ai/my.team/llama3/latest", config, {weights});
             return std::string("registry.ollama.ai/my.team");
         },
         ": not a name Ollama writes"},
        {"a tag starting with a dot",
         [](auto& store, auto& config, auto& weights) {
             store.manifestAt("registry.ollama.ai/library/llama3/.latest", config, {weights});
             return std::string("registry.ollama.ai/library/llama3/.latest");
         },
         ": not a name Ollama writes"},
        {"a pipe where a tag file belongs",
         [](auto& store, auto&, auto&) {
             const std::string folder = store.folder() + "/manifests/registry.ollama.ai/library/llama3";
             makeDirectories(folder);
             if (mkfifo((folder + "/latest").c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
             return std::string("registry.ollama.ai/library/llama3/latest");
         },
         ": not a tag file"},
    };
    for (const auto& row : rows) {
        testing::ScratchDirectory scratch("ollama-tree");
        testing::PlantedOllamaStore store(scratch / "models");
        const std::string config = store.blob("config");
        store.manifest("kept", "latest", config, {});
        store.blob("weights nothing names");
        const std::string entry =
            store.folder() + "/manifests/" + row.plant(store, config, store.blob("weights"));

        auto report = scan({store.folder()});
        EXPECT_TRUE(pathsOf(report, ReclaimKind::ollamaOrphans).empty()) << row.name;
        EXPECT_TRUE(warned(report, entry + row.reason)) << row.name;
    }
}

// Two stores, the second's blobs folder being the first's (reached as `share` lays out), each with
// a model whose weights lie there, and one blob no model of either names.
class SharedBlobsTest : public ::testing::Test {
protected:
    void plant(const std::function<void()>& share) {
        makeDirectories(first.folder() + "/blobs");
        share();
        config = first.blob("config");
        firstWeights = first.blob("first model's weights");
        secondWeights = first.blob("second model's weights");
        orphan = first.blob("weights of a removed tag");
        first.manifest("one", "latest", config, {firstWeights});
        second.manifest("two", "latest", config, {secondWeights});
    }

    // Each order of the stores proposes the orphan alone, and cleaning leaves both models whole.
    void expectOneStore(const std::vector<std::vector<std::string>>& orders, const std::string& layout) {
        for (const auto& stores : orders) {
            EXPECT_EQ(pathsOf(scan(stores), ReclaimKind::ollamaOrphans),
                      std::vector<std::string>{first.blobPath(orphan)})
                << layout;
        }
        const ReclaimStores stores{orders.front(), "", {}, false, ""};
        (void)cleanReclaimable(scanReclaimable(stores).findings, stores, SafeDeletionEngine());
        for (const auto& needed : {config, firstWeights, secondWeights})
            EXPECT_TRUE(exists(first.blobPath(needed))) << layout;
        EXPECT_FALSE(exists(first.blobPath(orphan))) << layout;
    }

    testing::ScratchDirectory scratch{"ollama-shared"};
    testing::PlantedOllamaStore first{scratch / "first"};
    testing::PlantedOllamaStore second{scratch / "second"};
    std::string config, firstWeights, secondWeights, orphan;
};

TEST_F(SharedBlobsTest, ALinkedBlobsFolderMakesOneStore) {
    plant([&] {
        makeDirectories(second.folder());
        ASSERT_EQ(symlink((first.folder() + "/blobs").c_str(), (second.folder() + "/blobs").c_str()), 0);
    });
    expectOneStore({{first.folder(), second.folder()}, {second.folder(), first.folder()}}, "a link");
}

TEST_F(SharedBlobsTest, OneStoreUnderTwoNamesIsOneStore) {
    // The second model lies in the first store, which is also reached by another name.
    second = testing::PlantedOllamaStore(first.folder());
    plant([&] { ASSERT_EQ(symlink(first.folder().c_str(), (scratch / "other-name").c_str()), 0); });
    expectOneStore({{first.folder(), scratch / "other-name"}}, "a second name");
}

TEST_F(SharedBlobsTest, ABindMountedBlobsFolderMakesOneStore) {
    makeDirectories(first.folder() + "/blobs");
    makeDirectories(second.folder() + "/blobs");
    testing::ScratchMount mount(testing::ScratchMount::Kind::bind, second.folder() + "/blobs",
                                first.folder() + "/blobs");
    if (!mount.staged()) GTEST_SKIP() << "a bind mount needs root";
    plant([] {});
    expectOneStore({{first.folder(), second.folder()}}, "a bind mount");
}

TEST(SharedHubBlobsTest, ABlobAnotherRepositoryReachesThroughItsBlobsLinkIsNotProposed) {
    testing::ScratchDirectory hub("hub-shared");
    testing::PlantedHubRepository first(hub / "models--org--first");
    testing::PlantedHubRepository second(hub / "models--org--second");
    const std::string kept(40, '1'), old(40, '2'), theirs(40, '3');
    first.file(kept, "model.bin", "b1", "kept weights");
    first.file(old, "model.bin", "b2", "weights the second repository needs");
    first.ref("main", kept);
    makeDirectories(second.folder());
    ASSERT_EQ(symlink((first.folder() + "/blobs").c_str(), (second.folder() + "/blobs").c_str()), 0);
    second.file(theirs, "model.bin", "b2", "");
    second.ref("main", theirs);

    auto report = scanReclaimable({{}, hub.path(), {}, false, ""});
    for (const auto& finding : report.findings) {
        for (const auto& path : finding.paths) EXPECT_NE(path, first.blobPath("b2")) << finding.description;
    }
}

// A store with one model, one blob no model names, and a partial pull of `ageSeconds`.
class PullUnderWayTest : public ::testing::Test {
protected:
    void SetUp() override {
        store.manifest("kept", "latest", store.blob("config"), {});
        orphan = store.blobPath(store.blob("finished layer of a pull"));
        partial = store.blobPath(std::string(64, 'c')) + "-partial";
        writeFile(partial, "half a layer");
    }

    testing::ScratchDirectory scratch{"ollama-pull"};
    testing::PlantedOllamaStore store{scratch / "models"};
    std::string orphan, partial;
};

TEST_F(PullUnderWayTest, APartialOfTheLastDayKeepsEveryOrphan) {
    const struct {
        long age;
        bool orphanProposed;
    } rows[] = {{2 * 3600, false}, {23 * 3600, false}, {25 * 3600, true}};
    for (const auto& row : rows) {
        backdate(partial, row.age);
        auto report = scan({store.folder()});
        EXPECT_EQ(pathsOf(report, ReclaimKind::ollamaOrphans),
                  row.orphanProposed ? std::vector<std::string>{orphan} : std::vector<std::string>{})
            << row.age;
        EXPECT_EQ(pathsOf(report, ReclaimKind::ollamaPartials), std::vector<std::string>{partial}) << row.age;
        if (!row.orphanProposed) {
            EXPECT_TRUE(warned(report, partial + ": written to in the last day")) << row.age;
        }
    }
}

TEST_F(PullUnderWayTest, APartialAProcessHoldsOpenKeepsItselfAndEveryOrphan) {
    backdate(partial, 3 * 86400);
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Holds the partial as a pull would, until the test lets go.
        close(ready[0]);
        close(release[1]);
        int fd = open(partial.c_str(), O_RDWR);
        char byte = fd >= 0 ? 'y' : 'n';
        (void)!write(ready[1], &byte, 1);
        (void)!read(release[0], &byte, 1);
        _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    char opened = 0;
    ASSERT_EQ(read(ready[0], &opened, 1), 1);
    ASSERT_EQ(opened, 'y');

    auto held = scan({store.folder()});
    close(release[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(ready[0]);

    EXPECT_TRUE(pathsOf(held, ReclaimKind::ollamaOrphans).empty());
    EXPECT_TRUE(pathsOf(held, ReclaimKind::ollamaPartials).empty());
    EXPECT_TRUE(warned(held, partial + ": held open by a process; left alone"));
    auto closed = scan({store.folder()});
    EXPECT_EQ(pathsOf(closed, ReclaimKind::ollamaOrphans), std::vector<std::string>{orphan});
    EXPECT_EQ(pathsOf(closed, ReclaimKind::ollamaPartials), std::vector<std::string>{partial});
}

}  // namespace
}  // namespace tarnwick
