#include <dirent.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "deletion/ReportExpectations.h"
#include "deletion/SafeDeletionEngine.h"
#include "platform/CoreCount.h"
#include "support/DeepChain.h"
#include "support/ScratchHome.h"
#include "support/TreeSnapshot.h"

namespace tarnwick {
namespace {

using testing::exists;
using testing::removedWhole;
using testing::unmeasured;

constexpr int kFolders = 6;
constexpr int kFilesPerFolder = 2000;  // more than one chunk, so chunks are queued once the tree proves large
constexpr std::uint64_t kItems = 1 + kFolders * (1 + kFilesPerFolder);

// Past the size at which the Shield-off removal starts helper threads. False when a step fails.
bool makeLargeTree(const std::string& target) {
    std::vector<std::string> files;
    for (int i = 0; i < kFilesPerFolder; ++i) files.push_back("file-" + std::to_string(i));
    for (int folder = 0; folder < kFolders; ++folder) {
        if (!testing::makeChain(target + "/folder-" + std::to_string(folder), 0, "", files)) return false;
    }
    return true;
}

TEST(SafeDeletionThreads, RemovalGoesOnWithTheThreadsItGets) {
    unsigned helpers = walkPoolSize() - 1;
    if (helpers == 0) GTEST_SKIP() << "one usable core: the removal starts no helper threads";
    const struct {
        const char* name;
        unsigned granted;
    } rows[] = {
        {"no helper thread at all", 0},
        {"one helper thread", std::min(1u, helpers - 1)},
        {"all helpers but the last", helpers - 1},
    };
    for (const auto& row : rows) {
        testing::ScratchDirectory dir("threads");
        std::string target = dir / "target";
        ASSERT_TRUE(makeLargeTree(target));
        std::atomic<unsigned> asked = 0;
        SafeDeletionEngine::Hooks hooks;
        hooks.startThread = [&](std::function<void()> body) {
            if (asked++ >= row.granted) throw std::system_error(EAGAIN, std::generic_category(), "thread");
            return std::thread(std::move(body));
        };
        DeletionReport report;
        EXPECT_NO_THROW(report = SafeDeletionEngine(CredentialMatcher(), hooks).deleteItem(target, false))
            << row.name;
        EXPECT_EQ(unmeasured(report), removedWhole(target, kItems)) << row.name;
        EXPECT_FALSE(exists(target)) << row.name;
        EXPECT_EQ(asked, row.granted + 1) << row.name << ": the pool stops asking after the first refusal";
    }
}

// Subfolders are opened as threads take them, so a wide tree holds no descriptor per waiting
// folder: the removal completes under a descriptor limit far below the number of folders.
TEST(SafeDeletionThreads, WideTreeRemovalHoldsFewDescriptors) {
    testing::ScratchDirectory dir("threads");
    std::string target = dir / "target";
    for (int folder = 0; folder < 2000; ++folder) {
        std::string path = target + "/folder-" + std::to_string(folder);
        for (const char* sub : {"/a/f", "/b/f"}) testing::writeFile(path + sub);
    }
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    int highest = 2;
    if (DIR* fds = opendir("/proc/self/fd")) {
        while (dirent* entry = readdir(fds)) highest = std::max(highest, std::atoi(entry->d_name));
        closedir(fds);
    }
    // Room for the folders the pool holds open (128) and a few per thread.
    rlimit lowered{static_cast<rlim_t>(highest) + 320, saved.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    DeletionReport report = SafeDeletionEngine().deleteItem(target, false);
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(unmeasured(report), removedWhole(target, 1 + 2000 * 5));
    EXPECT_FALSE(exists(target));
}

// The process limit only binds a user without privileges, so the child drops to "nobody" first.
TEST(SafeDeletionThreads, RemovalCompletesUnderAProcessLimitThatLeavesNoThread) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a child as another user under a process limit";
    const passwd* nobody = getpwnam("nobody");
    uid_t uid = nobody ? nobody->pw_uid : 65534;
    gid_t gid = nobody ? nobody->pw_gid : 65534;
    // A folder outside the private scratch home, which that user could not reach.
    std::string base = "/tmp/tarnwick-nproc-XXXXXX";
    ASSERT_NE(mkdtemp(base.data()), nullptr);
    ASSERT_EQ(chown(base.c_str(), uid, gid), 0);
    std::string target = base + "/target";

    constexpr int kCannotStage = 3;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(kCannotStage);
        rlimit limit{1, 1};
        if (setrlimit(RLIMIT_NPROC, &limit) != 0) _exit(kCannotStage);
        try {
            std::thread probe([] {});
            probe.join();
            _exit(kCannotStage);  // threads still start: the limit does not bind here
        } catch (const std::system_error&) {
        }
        if (!makeLargeTree(target)) _exit(kCannotStage);
        try {
            DeletionReport report = SafeDeletionEngine().deleteItem(target, false);
            _exit(unmeasured(report) == removedWhole(target, kItems) && !exists(target) ? 0 : 1);
        } catch (...) {
            _exit(2);
        }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    testing::removeTree(base);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended on signal " << WTERMSIG(status);
    if (WEXITSTATUS(status) == kCannotStage)
        GTEST_SKIP() << "cannot stage a process limit that blocks threads";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the tree was not removed, 2: an exception left the engine";
}

}  // namespace
}  // namespace tarnwick
