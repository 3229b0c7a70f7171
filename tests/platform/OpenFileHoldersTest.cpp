#include "platform/OpenFileHolders.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "support/ScratchHome.h"

namespace tarnwick {
namespace {

constexpr uid_t kNobody = 65534;

// A process that changed its user may be looked into by that user only once it says so.
bool lookableByItsUser() {
#ifdef __linux__
    return prctl(PR_SET_DUMPABLE, 1) == 0;
#else
    return true;
#endif
}

// A child that holds `path` open (as `user` when given) until the object goes.
class Holder {
public:
    explicit Holder(const std::string& path, std::optional<uid_t> user = std::nullopt) {
        int ready[2];
        if (pipe(ready) != 0 || pipe(release_) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(release_[1]);
            char byte = 'n';
            if (!user || (setuid(*user) == 0 && lookableByItsUser()))
                byte = open(path.c_str(), O_RDONLY) >= 0 ? 'y' : 'n';
            (void)!write(ready[1], &byte, 1);
            (void)!read(release_[0], &byte, 1);
            _exit(0);
        }
        close(ready[1]);
        close(release_[0]);
        char byte = 'n';
        holding_ = pid_ > 0 && read(ready[0], &byte, 1) == 1 && byte == 'y';
        close(ready[0]);
    }
    ~Holder() {
        close(release_[1]);
        int status;
        if (pid_ > 0) (void)waitpid(pid_, &status, 0);
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    [[nodiscard]] bool holding() const { return holding_; }

private:
    int release_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool holding_ = false;
};

std::optional<HeldOpen> askedHere(const std::string& path) {
    OpenFileQuestion file{path, {}};
    if (stat(path.c_str(), &file.info) != 0) return std::nullopt;
    return filesHeldOpen({file}).files.at(0);
}

// The answer as a user who may take no lease on the file and cannot look into root's processes.
std::optional<HeldOpen> askedAsNobody(const std::string& path) {
    int answer[2];
    if (pipe(answer) != 0) return std::nullopt;
    pid_t child = fork();
    if (child == 0) {
        close(answer[0]);
        char byte = 'x';
        if (setuid(kNobody) == 0) {
            if (auto held = askedHere(path)) byte = static_cast<char>('0' + static_cast<int>(*held));
        }
        (void)!write(answer[1], &byte, 1);
        _exit(0);
    }
    close(answer[1]);
    char byte = 'x';
    const bool read_ = read(answer[0], &byte, 1) == 1;
    close(answer[0]);
    int status;
    (void)waitpid(child, &status, 0);
    if (!read_ || byte < '0' || byte > '2') return std::nullopt;
    return static_cast<HeldOpen>(byte - '0');
}

TEST(OpenFileHoldersTest, AFileAnotherProcessHoldsIsHeldUntilItLetsGo) {
    testing::ScratchDirectory scratch("held");
    const std::string path = scratch / "sha256-partial";
    testing::writeFile(path, "half");
    {
        Holder holder(path);
        ASSERT_TRUE(holder.holding());
        EXPECT_EQ(askedHere(path), HeldOpen::yes);
    }
    EXPECT_EQ(askedHere(path), HeldOpen::no);
}

TEST(OpenFileHoldersTest, WithoutALeaseTheProcessTableAnswersAndWhatItHidesIsNeverNo) {
#ifndef __linux__
    GTEST_SKIP() << "the process table is read on Linux only";
#endif
    if (geteuid() != 0) GTEST_SKIP() << "asking as another user needs root";
    testing::ScratchDirectory scratch("held-nobody");
    // This test's own scratch home, searchable so that nobody reaches the file.
    ASSERT_EQ(chmod(testing::scratchHome().c_str(), 0711), 0);
    ASSERT_EQ(chmod(scratch.path().c_str(), 0711), 0);
    const std::string path = scratch / "sha256-partial";
    testing::writeFile(path, "half", 0644);  // root's: nobody may take no lease on it
    {
        Holder holder(path, kNobody);
        ASSERT_TRUE(holder.holding());
        EXPECT_EQ(askedAsNobody(path), HeldOpen::yes) << "nobody's own holder is seen in /proc";
    }
    // Root's processes, which nobody cannot look into, may hold root's file.
    EXPECT_EQ(askedAsNobody(path), HeldOpen::unknown);
}

}  // namespace
}  // namespace tarnwick
