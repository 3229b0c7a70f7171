// The hub's repositories as the hub writes them: weights linked to blobs named by their SHA-256,
// the other files to blobs named by a git hash, snapshot entries with their real names.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "models/ReclaimScan.h"
#include "platform/FolderSize.h"
#include "platform/Sha256.h"
#include "support/PlantedModelStores.h"
#include "support/ScratchHome.h"

namespace tarnwick {
namespace {

using testing::backdate;
using testing::writeFile;

const std::string kMain(40, '1'), kOld(40, '2');
// A git blob hash, as the hub names the blob of a small file.
const std::string kConfigBlob = "9c4b5d2e1f0a8b7c6d5e4f3a2b1c0d9e8f7a6b5c";

std::string digestOf(const std::string& contents) {
    Sha256 hash;
    hash.update(contents);
    return hash.hexDigest();
}

ReclaimReport scanHub(const std::string& hub) { return scanReclaimable({{}, hub, {}, false, ""}); }

std::vector<ReclaimFinding> revisionsOf(const ReclaimReport& report) {
    return report.ofKinds({ReclaimKind::huggingFaceRevisions});
}

bool warned(const ReclaimReport& report, const std::string& part) {
    return std::any_of(report.warnings.begin(), report.warnings.end(),
                       [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

// `weights` shards linked from the snapshot main names, and a config file.
void plantWeights(testing::PlantedHubRepository& repo, int weights) {
    for (int i = 0; i < weights; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "model-%05d-of-%05d.safetensors", i + 1, weights);
        std::string contents = "weights of shard " + std::to_string(i);
        repo.file(kMain, name, digestOf(contents), contents);
    }
    repo.file(kMain, "config.json", kConfigBlob, "{}");
    repo.ref("main", kMain);
}

[[maybe_unused]] long virtualMemoryKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmSize:", 0) == 0) return std::stol(line.substr(7));
    }
    return -1;
}

TEST(HubReclaimTest, ThousandsOfDigestNamedWeightsScanWithinAMemoryLimit) {
#if defined(__SANITIZE_ADDRESS__) || !defined(__linux__)
    GTEST_SKIP() << "an address-space limit needs the kernel's accounting without a sanitizer's shadow";
#else
    testing::ScratchDirectory hub("hub");
    testing::PlantedHubRepository repo(hub / "models--org--sharded");
    plantWeights(repo, 2000);
    const int64_t expected = getFolderSizeSequentially(repo.folder());
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
#if defined(__GLIBC__)
        mallopt(M_ARENA_MAX, 1);  // one heap for every thread, so the limit is the heap's
#endif
        long now = virtualMemoryKiB();
        // The whole look needs a few megabytes; a copy of the repository's weights per weight, gigabytes.
        struct rlimit limit {};
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(now + 512 * 1024) * 1024;
        if (now < 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
        ReclaimReport report = scanHub(hub.path());
        if (!report.warnings.empty()) _exit(1);
        auto size = report.repositorySizes.find(repo.folder());
        _exit(size != report.repositorySizes.end() && size->second == expected && report.findings.empty()
                  ? 0
                  : 2);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ASSERT_TRUE(WIFEXITED(status)) << "the scan was killed";
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "no address-space limit can be set here";
    EXPECT_NE(WEXITSTATUS(status), 1) << "the scan ran out of memory";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the scan's size or findings are wrong";
#endif
}

TEST(HubReclaimTest, TheLookSizesEachRepositoryAsTheFolderSizeDoes) {
    testing::ScratchDirectory hub("hub");
    testing::PlantedHubRepository small(hub / "models--org--small"), big(hub / "models--org--big");
    small.file(kMain, "config.json", kConfigBlob, "{\"a\": 1}");
    small.file(kMain, "sub/dir/model.safetensors", digestOf("w"), "w");
    small.file(kOld, "model.safetensors", digestOf("old"), "old");
    small.ref("main", kMain);
    small.ref("pr/1", kMain);
    writeFile(small.snapshot(kMain) + "/plain.txt", "lying in the snapshot");
    writeFile(small.folder() + "/.no_exist/" + kMain + "/tokenizer.json");
    writeFile(small.blobPath(digestOf("x") + ".incomplete"), "half");
    ASSERT_EQ(link(small.blobPath(kConfigBlob).c_str(), (hub / "elsewhere").c_str()), 0);
    testing::makeDirectories(small.folder() + "/empty");
    // Listings longer than a chunk are shared out across the pool.
    plantWeights(big, 1100);
    for (int i = 0; i < 1100; ++i) {
        const std::string number = std::to_string(i);
        big.file(kOld, "old-" + number + ".bin", digestOf(number), "o");
    }

    auto report = scanHub(hub.path());
    for (const auto* repo : {&small, &big}) {
        auto size = report.repositorySizes.find(repo->folder());
        ASSERT_NE(size, report.repositorySizes.end()) << repo->folder();
        EXPECT_EQ(size->second, getFolderSizeSequentially(repo->folder())) << repo->folder();
    }
    auto revisions = revisionsOf(report);
    ASSERT_EQ(revisions.size(), 2u);
    EXPECT_EQ(revisions[0].paths.size(), 1u + 1100u) << "every blob only the old revision of big links";
    EXPECT_EQ(revisions[1].paths,
              (std::vector<std::string>{small.snapshot(kOld), small.blobPath(digestOf("old"))}));
}

TEST(HubReclaimTest, WhatAnotherRepositoryOrALinkedSnapshotReachesIsKept) {
    struct Case {
        const char* name;
        // Plants into `reaching` what reaches into `reached`, whose old revision links `blob`.
        std::function<void(const std::string& hub, testing::PlantedHubRepository& reaching,
                           testing::PlantedHubRepository& reached, const std::string& blob)>
            plant;
        /// The old revision of `reached` is still proposed, without the blob.
        bool revisionProposed;
    };
    const Case cases[] = {
        {"a link into the other repository's blobs",
         [](const std::string&, testing::PlantedHubRepository& reaching, testing::PlantedHubRepository&,
            const std::string& blob) {
             testing::makeDirectories(reaching.snapshot(kMain));
             ASSERT_EQ(symlink(("../../../models--org--reached/blobs/" + blob).c_str(),
                               (reaching.snapshot(kMain) + "/model.safetensors").c_str()),
                       0);
         },
         true},
        {"a snapshot folder that is a link to the other's old snapshot",
         [](const std::string&, testing::PlantedHubRepository& reaching, testing::PlantedHubRepository&,
            const std::string&) {
             testing::makeDirectories(reaching.folder() + "/snapshots");
             ASSERT_EQ(symlink(("../../models--org--reached/snapshots/" + kOld).c_str(),
                               reaching.snapshot(kMain).c_str()),
                       0);
         },
         false},
        {"a snapshot folder linked elsewhere whose file links back by its full path",
         [](const std::string& hub, testing::PlantedHubRepository& reaching,
            testing::PlantedHubRepository& reached, const std::string& blob) {
             testing::makeDirectories(hub + "/../moved/" + kMain);
             ASSERT_EQ(
                 symlink(reached.blobPath(blob).c_str(), (hub + "/../moved/" + kMain + "/model.bin").c_str()),
                 0);
             testing::makeDirectories(reaching.folder() + "/snapshots");
             ASSERT_EQ(symlink((hub + "/../moved/" + kMain).c_str(), reaching.snapshot(kMain).c_str()), 0);
         },
         true},
        {"a blobs folder that is a link to the other's",
         [](const std::string&, testing::PlantedHubRepository& reaching, testing::PlantedHubRepository&,
            const std::string& blob) {
             testing::makeDirectories(reaching.snapshot(kMain));
             ASSERT_EQ(symlink("../models--org--reached/blobs", (reaching.folder() + "/blobs").c_str()), 0);
             ASSERT_EQ(
                 symlink(("../../blobs/" + blob).c_str(), (reaching.snapshot(kMain) + "/model.bin").c_str()),
                 0);
         },
         true},
        {"a repository that is a link to one elsewhere linking back by its full path",
         [](const std::string& hub, testing::PlantedHubRepository& reaching,
            testing::PlantedHubRepository& reached, const std::string& blob) {
             const std::string elsewhere = hub + "/../models--org--reaching";
             testing::makeDirectories(elsewhere + "/snapshots/" + kMain);
             ASSERT_EQ(symlink(reached.blobPath(blob).c_str(),
                               (elsewhere + "/snapshots/" + kMain + "/model.safetensors").c_str()),
                       0);
             ASSERT_EQ(symlink(elsewhere.c_str(), reaching.folder().c_str()), 0);
         },
         true},
    };
    for (const auto& c : cases) {
        testing::ScratchDirectory scratch("reach");
        const std::string hub = scratch / "hub";
        testing::PlantedHubRepository reaching(hub + "/models--org--reaching"),
            reached(hub + "/models--org--reached");
        const std::string blob = digestOf("shared weights");
        reached.file(kMain, "config.json", kConfigBlob, "{}");
        reached.file(kOld, "model.safetensors", blob, "shared weights");
        reached.ref("main", kMain);
        c.plant(hub, reaching, reached, blob);
        reaching.ref("main", kMain);

        auto report = scanHub(hub);
        auto revisions = revisionsOf(report);
        EXPECT_FALSE(warned(report, "could not all be known")) << c.name;
        if (!c.revisionProposed) {
            EXPECT_TRUE(revisions.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(revisions.size(), 1u) << c.name;
        EXPECT_EQ(revisions[0].paths, std::vector<std::string>{reached.snapshot(kOld)}) << c.name;
    }
}

TEST(HubReclaimTest, ARepositoryAnotherLinksIntoIsNeverRemovedAsADuplicate) {
    testing::ScratchDirectory hub("hub");
    testing::PlantedHubRepository first(hub / "models--org--first"), second(hub / "models--org--second");
    const std::string weights = digestOf("the same weights");
    for (auto* repo : {&first, &second}) {
        repo->file(kMain, "model.safetensors", weights, "the same weights");
        repo->ref("main", kMain);
    }
    // The second is used last, so the first is the one a removal would take.
    backdate(first.blobPath(weights), 86400 * 3);
    ASSERT_EQ(revisionsOf(scanHub(hub.path())).size(), 0u);
    auto before = scanHub(hub.path()).ofKinds({ReclaimKind::duplicates});
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(before[0].paths, std::vector<std::string>{first.folder()});

    testing::PlantedHubRepository third(hub / "models--org--third");
    testing::makeDirectories(third.snapshot(kMain));
    ASSERT_EQ(symlink(("../../../models--org--first/blobs/" + weights).c_str(),
                      (third.snapshot(kMain) + "/model.safetensors").c_str()),
              0);
    third.ref("main", kMain);
    EXPECT_TRUE(scanHub(hub.path()).ofKinds({ReclaimKind::duplicates}).empty());
}

TEST(HubReclaimTest, ALinkWhoseTargetCannotBeKnownKeepsEveryRevisionOfTheHub) {
    testing::ScratchDirectory hub("hub");
    testing::PlantedHubRepository repo(hub / "models--org--model"), other(hub / "models--org--other");
    repo.file(kMain, "config.json", kConfigBlob, "{}");
    repo.file(kOld, "model.safetensors", digestOf("old"), "old");
    repo.ref("main", kMain);
    // A link to a folder: the files it may reach are not read.
    testing::makeDirectories(other.snapshot(kMain));
    testing::makeDirectories(hub / "folder");
    ASSERT_EQ(symlink((hub / "folder").c_str(), (other.snapshot(kMain) + "/weights").c_str()), 0);
    other.ref("main", kMain);
    auto report = scanHub(hub.path());
    EXPECT_TRUE(revisionsOf(report).empty());
    EXPECT_TRUE(warned(report, "could not all be known, so no HuggingFace revision is proposed"));
}

// A child that holds a lock on `path` the way `lock` takes it, until the returned pipe is closed.
struct LockHolder {
    LockHolder(const std::string& path, const std::function<bool(int fd)>& lock) {
        int ready[2], release[2];
        if (pipe(ready) != 0 || pipe(release) != 0) return;
        child = fork();
        if (child == 0) {
            close(ready[0]);
            close(release[1]);
            int fd = open(path.c_str(), O_RDWR);
            char byte = fd >= 0 && lock(fd) ? 'y' : 'n';
            (void)!write(ready[1], &byte, 1);
            (void)!read(release[0], &byte, 1);
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        releaseFd = release[1];
        char byte = 'n';
        holding = read(ready[0], &byte, 1) == 1 && byte == 'y';
        close(ready[0]);
    }
    ~LockHolder() {
        if (releaseFd >= 0) close(releaseFd);
        int status = 0;
        if (child > 0) waitpid(child, &status, 0);
    }
    pid_t child = -1;
    int releaseFd = -1;
    bool holding = false;
};

TEST(HubReclaimTest, AnOldLockAProcessHoldsIsNeverProposed) {
    struct Case {
        const char* name;
        std::function<bool(int)> lock;
    };
    const Case cases[] = {
        {"flock, as Python's filelock takes it", [](int fd) { return flock(fd, LOCK_EX | LOCK_NB) == 0; }},
        {"a record lock",
         [](int fd) {
             struct flock record {};
             record.l_type = F_WRLCK;
             record.l_whence = SEEK_SET;
             return fcntl(fd, F_SETLK, &record) == 0;
         }},
    };
    for (const auto& c : cases) {
        testing::ScratchDirectory hub("hub");
        testing::PlantedHubRepository repo(hub / "models--org--model");
        repo.file(kMain, "config.json", kConfigBlob, "{}");
        repo.ref("main", kMain);
        const std::string locks = hub / ".locks/models--org--model";
        for (const char* name : {"held.lock", "free.lock"}) {
            writeFile(locks + "/" + name);
            backdate(locks + "/" + name, 3 * 86400);
        }
        LockHolder holder(locks + "/held.lock", c.lock);
        ASSERT_TRUE(holder.holding) << c.name;
        auto report = scanHub(hub.path());
        auto old = report.ofKinds({ReclaimKind::huggingFaceLocks});
        ASSERT_EQ(old.size(), 1u) << c.name;
        EXPECT_EQ(old[0].paths, std::vector<std::string>{locks + "/free.lock"}) << c.name;
        EXPECT_TRUE(warned(report, "held.lock: held by a running process; left alone")) << c.name;
    }
}

}  // namespace
}  // namespace tarnwick
