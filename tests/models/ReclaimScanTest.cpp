#include "models/ReclaimScan.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "models/ReclaimCleaner.h"
#include "models/StoreReclaim.h"
#include "models/lmstudio/GgufDigestCache.h"
#include "platform/PathText.h"
#include "platform/Sha256.h"
#include "support/LockedFolder.h"
#include "support/PlantedModelStores.h"
#include "support/ScratchHome.h"
#include "support/TreeSnapshot.h"

namespace tarnwick {
namespace {

using testing::backdate;
using testing::exists;
using testing::writeFile;

std::vector<ReclaimFinding> ofKind(const ReclaimReport& report, ReclaimKind kind) {
    return report.ofKinds({kind});
}

bool warned(const ReclaimReport& report, const std::string& part) {
    return std::any_of(report.warnings.begin(), report.warnings.end(),
                       [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

class OllamaReclaimTest : public ::testing::Test {
protected:
    ReclaimReport scan() const { return scanReclaimable({{store.folder()}, "", {}, false, ""}); }

    testing::ScratchDirectory scratch{"ollama"};
    testing::PlantedOllamaStore store{scratch / "models"};
};

TEST_F(OllamaReclaimTest, ProposesOnlyBlobsNoManifestNames) {
    std::string config = store.blob("config one");
    std::string shared = store.blob("shared weights");
    std::string own = store.blob("own weights");
    std::string orphan = store.blob("orphaned weights of a removed tag");
    store.manifest("one", "latest", config, {shared});
    store.manifest("two", "latest", config, {shared, own});

    auto report = scan();
    auto orphans = ofKind(report, ReclaimKind::ollamaOrphans);
    ASSERT_EQ(orphans.size(), 1u);
    EXPECT_EQ(orphans[0].paths, std::vector<std::string>{store.blobPath(orphan)});
    EXPECT_EQ(orphans[0].sizeBytes, 33);
    EXPECT_TRUE(report.warnings.empty());
}

TEST_F(OllamaReclaimTest, PartialPullsGoWithTheirCompanionsAndOddNamesAreLeftAlone) {
    std::string config = store.blob("config");
    store.manifest("m", "latest", config, {});
    std::string base = store.blobPath(std::string(64, 'a'));
    writeFile(base + "-partial", "12345");
    writeFile(base + "-partial-0", "{}");
    writeFile(base + "-partial-1", "{}");
    for (const char* suffix : {"-partial", "-partial-0", "-partial-1"}) backdate(base + suffix, 7200);
    std::string fresh = store.blobPath(std::string(64, 'b')) + "-partial";
    writeFile(fresh, "pulling");
    writeFile(store.folder() + "/blobs/notes.txt", "mine");
    writeFile(store.folder() + "/blobs/sha256-short", "odd");
    backdate(store.folder() + "/blobs/notes.txt", 86400);

    auto report = scan();
    auto partials = ofKind(report, ReclaimKind::ollamaPartials);
    ASSERT_EQ(partials.size(), 1u);
    auto paths = partials[0].paths;
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{base + "-partial", base + "-partial-0", base + "-partial-1"}));
    EXPECT_EQ(partials[0].sizeBytes, 9);
    EXPECT_TRUE(ofKind(report, ReclaimKind::ollamaOrphans).empty()) << "notes.txt is no blob";
    EXPECT_TRUE(warned(report, "notes.txt: not an Ollama blob; left alone"));
    EXPECT_TRUE(warned(report, "sha256-short: not an Ollama blob"));
    EXPECT_TRUE(warned(report, fresh + ": written to in the last hour"));
}

TEST_F(OllamaReclaimTest, AnUnreadableManifestMeansNoBlobIsProposed) {
    struct Case {
        const char* name;
        const char* manifest;
    };
    const Case cases[] = {
        {"bad JSON", "{\"config\": "},
        {"layer without digest", "{\"config\":{\"digest\":\"sha256:00\"},\"layers\":[{\"size\":1}]}"},
        {"not an object", "[]"},
    };
    std::string config = store.blob("config");
    store.blob("nobody's");
    store.manifest("good", "latest", config, {});
    for (const auto& c : cases) {
        writeFile(store.folder() + "/manifests/registry.ollama.ai/library/broken/latest", c.manifest);
        auto report = scan();
        EXPECT_TRUE(ofKind(report, ReclaimKind::ollamaOrphans).empty()) << c.name;
        EXPECT_TRUE(warned(report, "not every manifest could be read")) << c.name;
    }
}

TEST_F(OllamaReclaimTest, AManifestNamingADigestInCapitalsKeepsItsBlob) {
    std::string config = store.blob("config");
    std::string weights = store.blob("weights");
    std::string upper = weights;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    store.manifest("m", "latest", config, {upper});
    EXPECT_TRUE(ofKind(scan(), ReclaimKind::ollamaOrphans).empty());
}

TEST_F(OllamaReclaimTest, ABlobWithALinkElsewhereFreesNothing) {
    std::string config = store.blob("config");
    store.manifest("m", "latest", config, {});
    std::string orphan = store.blob("linked elsewhere");
    ASSERT_EQ(link(store.blobPath(orphan).c_str(), (scratch / "backup").c_str()), 0);
    auto orphans = ofKind(scan(), ReclaimKind::ollamaOrphans);
    ASSERT_EQ(orphans.size(), 1u);
    EXPECT_EQ(orphans[0].sizeBytes, 0);
}

TEST_F(OllamaReclaimTest, ABlobANewManifestNamesBeforeConfirmationIsKept) {
    std::string config = store.blob("config");
    store.manifest("m", "latest", config, {});
    std::string first = store.blob("first orphan");
    std::string second = store.blob("second orphan");
    ReclaimStores stores{{store.folder()}, "", {}, false, ""};
    auto planned = scanReclaimable(stores).findings;
    ASSERT_EQ(planned.size(), 2u);

    store.manifest("new", "latest", config, {first});
    auto result = cleanReclaimable(planned, stores, SafeDeletionEngine());
    EXPECT_TRUE(exists(store.blobPath(first)));
    EXPECT_FALSE(exists(store.blobPath(second)));
    ASSERT_EQ(result.removed.size(), 1u);
    EXPECT_EQ(result.removed[0].paths, std::vector<std::string>{store.blobPath(second)});
    EXPECT_EQ(result.freedBytes, 13);
    ASSERT_EQ(result.kept.size(), 1u);
    EXPECT_NE(result.kept[0].find("no longer reclaimable"), std::string::npos);
    EXPECT_TRUE(exists(store.blobPath(config)));
}

class HuggingFaceReclaimTest : public ::testing::Test {
protected:
    ReclaimReport scan() const { return scanReclaimable({{}, hub.path(), {}, false, ""}); }

    testing::ScratchDirectory hub{"hub"};
    testing::PlantedHubRepository repo{hub / "models--org--model"};
};

TEST_F(HuggingFaceReclaimTest, RevisionsNoRefNamesGoWithTheBlobsOnlyTheyUse) {
    // r1 is main; r2 and r3 are older revisions: "b" stays for r1, "c" is shared by the stale two.
    const std::string r1(40, '1'), r2(40, '2'), r3(40, '3');
    repo.file(r1, "config.json", "a", "aaaa");
    repo.file(r1, "model.bin", "b", "bbbbbbbb");
    repo.file(r2, "model.bin", "b", "bbbbbbbb");
    repo.file(r2, "tokenizer.json", "c", "cccccccccccccccc");
    repo.file(r3, "tokenizer.json", "c", "cccccccccccccccc");
    repo.file(r3, "extra.bin", "d", "dd");
    repo.ref("main", r1 + "\n");

    auto report = scan();
    auto revisions = ofKind(report, ReclaimKind::huggingFaceRevisions);
    ASSERT_EQ(revisions.size(), 2u);
    EXPECT_EQ(revisions[0].paths, (std::vector<std::string>{repo.snapshot(r2), repo.blobPath("c")}));
    EXPECT_EQ(revisions[0].sizeBytes, 16);
    EXPECT_EQ(revisions[1].paths, (std::vector<std::string>{repo.snapshot(r3), repo.blobPath("d")}));
    EXPECT_EQ(revisions[1].sizeBytes, 2);
    EXPECT_EQ(revisions[0].description, "org/model revision 222222222222");
}

TEST_F(HuggingFaceReclaimTest, WithoutAnyRefNoRevisionIsProposed) {
    repo.file(std::string(40, '1'), "model.bin", "b", "bb");
    repo.file(std::string(40, '2'), "model.bin", "c", "cc");
    EXPECT_TRUE(ofKind(scan(), ReclaimKind::huggingFaceRevisions).empty());
}

TEST_F(HuggingFaceReclaimTest, ARefThatNamesNoCommitKeepsEveryRevision) {
    const std::string r1(40, '1'), r2(40, '2');
    repo.file(r1, "model.bin", "b", "bb");
    repo.file(r2, "model.bin", "c", "cc");
    repo.ref("pr/1", r2);
    // "1111111" is r1's commit cut short: it names no snapshot, yet main may be r1.
    for (const char* garbled :
         {"", "\n", "main\n", "1111 2222", "1111111", "111111111111111111111111111111111111111"}) {
        repo.ref("main", garbled);
        auto report = scan();
        EXPECT_TRUE(ofKind(report, ReclaimKind::huggingFaceRevisions).empty()) << '"' << garbled << '"';
        EXPECT_TRUE(warned(report, "a ref could not be read")) << '"' << garbled << '"';
    }
}

TEST(HuggingFaceKeptBlobsTest, ABlobTheKeptRevisionLinksByAnotherNameStays) {
    // The stale revision links only weight files; the kept one links the same blob by another name.
    struct Case {
        const char* kept;
        const char* stale;
    };
    const Case cases[] = {
        {"notes.txt", "model.bin"},
        {"model.pt", "pytorch_model.bin"},
        {"sub/README.md", "sub/model.safetensors"},
    };
    const std::string r1(40, '1'), r2(40, '2');
    for (const auto& c : cases) {
        testing::ScratchDirectory hub("hub");
        testing::PlantedHubRepository repo(hub / "models--org--model");
        repo.file(r1, c.kept, "e", "shared");
        repo.file(r2, c.stale, "e", "shared");
        repo.ref("main", r1);
        auto revisions =
            ofKind(scanReclaimable({{}, hub.path(), {}, false, ""}), ReclaimKind::huggingFaceRevisions);
        ASSERT_EQ(revisions.size(), 1u) << c.kept;
        EXPECT_EQ(revisions[0].paths, std::vector<std::string>{repo.snapshot(r2)}) << c.kept;
        EXPECT_EQ(revisions[0].sizeBytes, 0) << c.kept;
    }
}

TEST(HuggingFaceKeptBlobsTest, ARefFolderThatCannotBeLookedIntoKeepsEveryRevision) {
    // refs/pr can be listed but its refs not looked at: pr/1 names r2 all the same.
    testing::ScratchDirectory hub("hub");
    testing::PlantedHubRepository repo(hub / "models--org--model");
    const std::string r1(40, '1'), r2(40, '2');
    repo.file(r1, "model.bin", "b", "bb");
    repo.file(r2, "model.bin", "c", "cc");
    repo.ref("main", r1);
    repo.ref("pr/1", r2);
    ASSERT_EQ(chmod(hub.path().c_str(), 0755), 0);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(hub.path())) {
        if (entry.is_directory() && !entry.is_symlink()) chmod(entry.path().c_str(), 0755);
    }
    ASSERT_EQ(chmod((repo.folder() + "/refs/pr").c_str(), 0444), 0);
    // Root may look into any folder, so the scan runs as a user without privileges.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (chdir(hub.path().c_str()) != 0) _exit(2);
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(54321) != 0 || setuid(54321) != 0))
            _exit(2);
        struct stat info;
        if (stat("models--org--model/refs/main", &info) != 0 ||
            stat("models--org--model/refs/pr/1", &info) == 0)
            _exit(2);
        StoreScan scan = scanHuggingFaceHub(".", std::time(nullptr));
        if (std::any_of(scan.findings.begin(), scan.findings.end(), [](const auto& finding) {
                return finding.kind == ReclaimKind::huggingFaceRevisions;
            }))
            _exit(1);
        const bool warned =
            std::any_of(scan.warnings.begin(), scan.warnings.end(), [](const std::string& line) {
                return line.find("a ref could not be read") != std::string::npos;
            });
        _exit(warned ? 0 : 3);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "cannot scan as a user refs/pr is closed to";
    EXPECT_NE(WEXITSTATUS(status), 1) << "a revision was proposed";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "no warning that a ref could not be read";
}

TEST_F(HuggingFaceReclaimTest, ARefInCapitalsStillNamesItsRevision) {
    const std::string r1(40, 'a'), r2(40, 'b');
    repo.file(r1, "model.bin", "kept", "kept");
    repo.file(r2, "model.bin", "stale", "stale");
    repo.ref("main", std::string(40, 'A'));
    auto revisions = ofKind(scan(), ReclaimKind::huggingFaceRevisions);
    ASSERT_EQ(revisions.size(), 1u);
    EXPECT_EQ(revisions[0].paths, (std::vector<std::string>{repo.snapshot(r2), repo.blobPath("stale")}));
}

TEST_F(HuggingFaceReclaimTest, BrokenDownloadsOldLocksAndEmptyRepositories) {
    const std::string r1(40, '1');
    repo.file(r1, "model.bin", "b", "bb");
    repo.ref("main", r1);
    writeFile(repo.blobPath("e.incomplete"), "half");
    backdate(repo.blobPath("e.incomplete"), 7200);
    writeFile(repo.blobPath("f.incomplete"), "now");
    std::string locks = hub / ".locks/models--org--model";
    writeFile(locks + "/b.lock");
    backdate(locks + "/b.lock", 2 * 86400);
    writeFile(locks + "/e.lock");
    testing::makeDirectories(hub / "datasets--org--empty/snapshots");
    backdate(hub / "datasets--org--empty", 7200);
    testing::makeDirectories(hub / "datasets--org--just-made/snapshots");

    auto report = scan();
    auto incomplete = ofKind(report, ReclaimKind::huggingFaceIncomplete);
    ASSERT_EQ(incomplete.size(), 1u);
    EXPECT_EQ(incomplete[0].paths, std::vector<std::string>{repo.blobPath("e.incomplete")});
    EXPECT_EQ(incomplete[0].sizeBytes, 4);
    EXPECT_TRUE(warned(report, "f.incomplete: written to in the last hour"));
    auto old = ofKind(report, ReclaimKind::huggingFaceLocks);
    ASSERT_EQ(old.size(), 1u);
    EXPECT_EQ(old[0].paths, std::vector<std::string>{locks + "/b.lock"});
    auto empty = ofKind(report, ReclaimKind::huggingFaceEmpty);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].paths, std::vector<std::string>{hub / "datasets--org--empty"});
    EXPECT_TRUE(ofKind(report, ReclaimKind::huggingFaceRevisions).empty());
}

TEST(LMStudioReclaimTest, UnfinishedDownloadsAndTheTopmostEmptyFolder) {
    testing::ScratchDirectory root("lmstudio");
    writeFile(root / "pub/model/model.gguf", "gguf");
    writeFile(root / "pub/model/other.gguf.part", "half");
    backdate(root / "pub/model/other.gguf.part", 7200);
    testing::makeDirectories(root / "gone/model/sub");
    testing::makeDirectories(root / "pub/empty");
    testing::makeDirectories(root / "pub/just-made");
    for (const char* folder : {"gone/model/sub", "gone/model", "gone", "pub/empty"})
        backdate(root / folder, 7200);
    auto report = scanReclaimable({{}, "", {root.path()}, false, ""});
    auto partials = ofKind(report, ReclaimKind::lmStudioPartials);
    ASSERT_EQ(partials.size(), 1u);
    EXPECT_EQ(partials[0].sizeBytes, 4);
    auto empty = ofKind(report, ReclaimKind::lmStudioEmpty);
    std::vector<std::string> paths;
    for (const auto& finding : empty) paths.push_back(finding.paths.at(0));
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{root / "gone", root / "pub/empty"}));
}

TEST(LMStudioReclaimTest, AFolderThatCannotBeReadIsNeverTakenForEmpty) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
    testing::ScratchDirectory root("lmstudio");
    testing::makeDirectories(root / "pub/shut/inner");
    testing::makeDirectories(root / "pub/blank");
    for (const char* folder : {"pub/shut/inner", "pub/shut", "pub/blank", "pub"})
        backdate(root / folder, 7200);
    ASSERT_EQ(chmod((root / "pub/shut").c_str(), 0), 0);
    auto report = scanReclaimable({{}, "", {root.path()}, false, ""});
    chmod((root / "pub/shut").c_str(), 0755);
    std::vector<std::string> paths;
    for (const auto& finding : ofKind(report, ReclaimKind::lmStudioEmpty))
        paths.push_back(finding.paths.at(0));
    // pub holds a folder it cannot read, so it is not empty; its empty sibling still is.
    EXPECT_EQ(paths, std::vector<std::string>{root / "pub/blank"});
}

TEST(LMStudioReclaimTest, PartialsAndEmptyFoldersOnlyWhereModelsLie) {
    testing::ScratchDirectory root("lmstudio");
    writeFile(root / "pub/model/model.gguf", "gguf");
    std::vector<std::string> planted;
    for (const char* partial : {"stray.part", "pub/stray.part", "pub/model/deeper/stray.part"}) {
        writeFile(root / partial, "half");
        planted.push_back(root / partial);
    }
    testing::makeDirectories(root / "pub/model/empty/inside");
    for (const char* folder : {"pub/model/empty/inside", "pub/model/empty"}) backdate(root / folder, 7200);
    for (const auto& path : planted) backdate(path, 7200);
    auto report = scanReclaimable({{}, "", {root.path()}, false, ""});
    EXPECT_TRUE(ofKind(report, ReclaimKind::lmStudioPartials).empty());
    EXPECT_TRUE(ofKind(report, ReclaimKind::lmStudioEmpty).empty());
}

// The same weights in all three stores; digests come from sha256sum, not from the code under test.
class DuplicateWeightsTest : public ::testing::Test {
protected:
    void SetUp() override {
        weights = std::string(5000, 'w');
        digest = testing::sha256sum(weights);
        config = ollama.blob("config");
        std::string layer = ollama.blob(weights);
        ASSERT_EQ(layer, digest);
        manifest = ollama.manifest("same", "latest", config, {digest});
        const std::string revision(40, '1');
        repo.file(revision, "model.gguf", digest, weights);
        repo.file(revision, "config.json", "c0ffee", "{}");
        repo.ref("main", revision);
        writeFile(lmstudio / "pub/same/model.gguf", weights);
        for (const auto& path :
             {ollama.blobPath(digest), repo.blobPath(digest), lmstudio / "pub/same/model.gguf"})
            backdate(path, 86400 * 3);
    }
    ReclaimStores stores(bool hash) const {
        return {{ollama.folder()}, hub.path(), {lmstudio.path()}, hash, cache / "gguf-digests"};
    }

    testing::ScratchDirectory scratch{"same"};
    testing::ScratchDirectory hub{"hub"};
    testing::ScratchDirectory lmstudio{"lmstudio"};
    testing::ScratchDirectory cache{"cache"};
    testing::PlantedOllamaStore ollama{scratch / "ollama"};
    testing::PlantedHubRepository repo{hub / "models--org--same"};
    std::string weights, digest, config, manifest;
};

TEST_F(DuplicateWeightsTest, OneGroupKeepsTheCopyUsedLastAndRemovesTheOtherModelsWhole) {
    testing::touchAccess(lmstudio / "pub/same/model.gguf", 60);
    auto report = scanReclaimable(stores(true));
    auto groups = ofKind(report, ReclaimKind::duplicates);
    ASSERT_EQ(groups.size(), 1u);
    const auto& group = groups[0];
    EXPECT_EQ(group.digest, digest);
    ASSERT_EQ(group.copies.size(), 3u);
    for (const auto& copy : group.copies) EXPECT_EQ(copy.kept, copy.store == "LM Studio") << copy.path;
    EXPECT_EQ(group.copies[0].models, std::vector<std::string>{"same:latest"});
    EXPECT_EQ(group.copies[1].models, std::vector<std::string>{"org/same"});
    EXPECT_EQ(group.duplicateBytes, 10000);
    // The manifest before its blobs, so that no model is ever left naming a missing blob.
    ASSERT_EQ(group.paths.size(), 4u);
    EXPECT_EQ(group.paths[0], manifest);
    std::set<std::string> blobs{group.paths[1], group.paths[2]};
    EXPECT_EQ(blobs, (std::set<std::string>{ollama.blobPath(config), ollama.blobPath(digest)}));
    EXPECT_EQ(group.paths[3], repo.folder());
    // Both weights copies, the config blob, the manifest file and the hub's small config.
    EXPECT_GT(group.sizeBytes, 10000 + 6 + 2);

    auto result = cleanReclaimable(groups, stores(true), SafeDeletionEngine());
    EXPECT_EQ(result.freedBytes, group.sizeBytes);
    EXPECT_TRUE(exists(lmstudio / "pub/same/model.gguf"));
    EXPECT_FALSE(exists(repo.folder()));
    EXPECT_FALSE(exists(manifest));
    EXPECT_TRUE(testing::treeSnapshot(ollama.folder() + "/blobs").empty());
}

TEST_F(DuplicateWeightsTest, WithoutHashingLMStudioIsLeftOutAndTheDigestIsReadOnce) {
    auto groups = ofKind(scanReclaimable(stores(false)), ReclaimKind::duplicates);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].copies.size(), 2u);
    EXPECT_FALSE(exists(cache / "gguf-digests"));

    EXPECT_EQ(ofKind(scanReclaimable(stores(true)), ReclaimKind::duplicates)[0].copies.size(), 3u);
    ASSERT_TRUE(exists(cache / "gguf-digests"));
    // Same size and time, other bytes: the kept digest answers, so the file was not read again.
    std::string path = lmstudio / "pub/same/model.gguf";
    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    writeFile(path, std::string(5000, 'x'));
    struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    GgufDigestCache digests(cache / "gguf-digests");
    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(digests.digest(path, after), digest);
}

TEST_F(DuplicateWeightsTest, AFindingStopsAtItsFirstPathThatFailsAndIsNotCountedRemoved) {
    testing::touchAccess(lmstudio / "pub/same/model.gguf", 60);
    auto groups = ofKind(scanReclaimable(stores(true)), ReclaimKind::duplicates);
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].paths.front(), manifest);
    // The manifest cannot go: its blobs and the hub repository after it must stay.
    testing::LockedFolder locked(parentOf(manifest));
    if (!locked.locked()) GTEST_SKIP() << "the manifest's folder cannot be locked here";
    auto result = cleanReclaimable(groups, stores(true), SafeDeletionEngine());
    EXPECT_TRUE(result.removed.empty());
    EXPECT_EQ(result.freedBytes, 0);
    EXPECT_FALSE(result.deletionReport.succeeded());
    EXPECT_TRUE(exists(manifest));
    EXPECT_TRUE(exists(ollama.blobPath(digest)));
    EXPECT_TRUE(exists(ollama.blobPath(config)));
    EXPECT_TRUE(exists(repo.folder()));
}

TEST(DuplicateOllamaWeightsTest, ALicenseTwoStoresShareIsNoCopyOfWeights) {
    testing::ScratchDirectory scratch("two-stores");
    std::vector<testing::PlantedOllamaStore> stores{testing::PlantedOllamaStore{scratch / "a"},
                                                    testing::PlantedOllamaStore{scratch / "b"}};
    for (auto& store : stores) {
        std::string config = store.blob("config of " + store.folder());
        std::string weights = store.blob("weights only in " + store.folder());
        std::string license = store.blob("the same licence text");
        auto layer = [](const std::string& type, const std::string& digest) {
            return std::string("{\"mediaType\":\"application/vnd.ollama.image.")
                .append(type)
                .append("\",\"digest\":\"sha256:" + digest + "\",\"size\":1}");
        };
        writeFile(store.folder() + "/manifests/registry.ollama.ai/library/m/latest",
                  "{\"schemaVersion\":2,\"config\":" + layer("config", config) + ",\"layers\":[" +
                      layer("model", weights) + "," + layer("license", license) + "]}");
    }
    auto report = scanReclaimable({{stores[0].folder(), stores[1].folder()}, "", {}, false, ""});
    EXPECT_TRUE(ofKind(report, ReclaimKind::duplicates).empty());
    EXPECT_TRUE(report.warnings.empty());
}

TEST(DuplicateHubWeightsTest, ARepositoryIsProposedOnlyWhenEveryWeightFileHasAKeptCopy) {
    using Files = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* name;
        Files first, second;
        bool proposed;
    };
    const Case cases[] = {
        {"only the tokenizer is shared",
         {{"tokenizer.model", "tokens"}, {"model.safetensors", "weights of a"}},
         {{"tokenizer.model", "tokens"}, {"model.safetensors", "weights of b"}},
         false},
        {"every weight file is shared",
         {{"tokenizer.model", "tokens of a"}, {"model.safetensors", "weights"}, {"extra.bin", "more"}},
         {{"tokenizer.model", "tokens of b"}, {"model.safetensors", "weights"}, {"extra.bin", "more"}},
         true},
        {"one weight file is its own",
         {{"model-1.safetensors", "first half"}, {"model-2.safetensors", "second half of a"}},
         {{"model-1.safetensors", "first half"}, {"model-2.safetensors", "second half of b"}},
         false},
    };
    for (const auto& c : cases) {
        testing::ScratchDirectory hub("hub");
        testing::PlantedHubRepository first(hub / "models--org--first"), second(hub / "models--org--second");
        const std::string revision(40, '1');
        for (auto [repo, files] : {std::pair{&first, &c.first}, std::pair{&second, &c.second}}) {
            for (const auto& [file, contents] : *files)
                repo->file(revision, file, testing::sha256sum(contents), contents);
            repo->ref("main", revision);
        }
        // The second is used last, so the first is the one a removal would take.
        for (const auto& [file, contents] : c.first)
            backdate(first.blobPath(testing::sha256sum(contents)), 86400 * 3);
        auto groups = ofKind(scanReclaimable({{}, hub.path(), {}, false, ""}), ReclaimKind::duplicates);
        if (!c.proposed) {
            EXPECT_TRUE(groups.empty()) << c.name;
            continue;
        }
        ASSERT_FALSE(groups.empty()) << c.name;
        for (const auto& group : groups)
            EXPECT_EQ(group.paths, std::vector<std::string>{first.folder()}) << c.name;
    }
}

TEST(DuplicateHubWeightsTest, EveryRevisionsLinksCountWhenTheWeightsLieInAnother) {
    // r1 holds only the weights; r2, named by another ref, only a tokenizer: its blob is linked too.
    testing::ScratchDirectory hub("hub");
    testing::PlantedHubRepository first(hub / "models--org--first"), second(hub / "models--org--second");
    const std::string r1(40, '1'), r2(40, '2');
    const std::string weights = testing::sha256sum("weights");
    first.file(r1, "model.safetensors", weights, "weights");
    first.file(r2, "tokenizer.json", "t0ken", "tokens");
    first.ref("main", r1);
    first.ref("pr/1", r2);
    second.file(r1, "model.safetensors", weights, "weights");
    second.ref("main", r1);
    backdate(first.blobPath(weights), 86400 * 3);
    auto groups = ofKind(scanReclaimable({{}, hub.path(), {}, false, ""}), ReclaimKind::duplicates);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].paths, std::vector<std::string>{first.folder()});

    // A blob no revision links to may be weights found nowhere else: then nothing is proposed.
    writeFile(first.blobPath("stray"), "unknown");
    EXPECT_TRUE(ofKind(scanReclaimable({{}, hub.path(), {}, false, ""}), ReclaimKind::duplicates).empty());
}

TEST(Sha256Test, KnownDigests) {
    struct Case {
        std::string input;
        const char* digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        Sha256 hash;
        // In uneven pieces, so that the buffering is crossed at odd places.
        for (size_t at = 0; at < c.input.size(); at += 77) hash.update(c.input.substr(at, 77));
        EXPECT_EQ(hash.hexDigest(), c.digest) << c.input.size();
    }
}

}  // namespace
}  // namespace tarnwick
