#include "platform/FolderSize.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <system_error>
#include <thread>

#include "deletion/SafeDeletionEngine.h"
#include "platform/UniqueFd.h"
#include "platform/WorkPool.h"
#include "process/ShellCommandRunner.h"
#include "support/ScratchHome.h"

namespace tarnwick {
namespace {

using testing::ScratchDirectory;

// What find says: st_size summed over every non-link entry below the root.
int64_t findTotal(const std::string& root) {
    auto result = ShellCommandRunner().run(
        "/bin/sh",
        {"-c", "find \"$1\" -mindepth 1 ! -type l -printf '%s\\n' | awk '{s+=$1} END {print s+0}'", "sh",
         root},
        60);
    return std::stoll(result.stdoutText);
}

void randomTree(const std::string& root, std::mt19937& random, int entries) {
    std::vector<std::string> folders{root};
    testing::makeDirectories(root);
    for (int i = 0; i < entries; ++i) {
        std::string parent = folders[random() % folders.size()];
        std::string path = parent + "/e" + std::to_string(i);
        switch (random() % 7) {
            case 0:
                testing::makeDirectories(path);
                folders.push_back(path);
                break;
            case 1: symlink(folders[random() % folders.size()].c_str(), path.c_str()); break;
            case 2: symlink("/dev/null", path.c_str()); break;
            case 3: {  // a hard link counts once per link, as find lists it once per path
                std::string first = root + "/e0";
                if (link(first.c_str(), path.c_str()) != 0) testing::writeFile(path, "h");
                break;
            }
            default: testing::writeFile(path, std::string(random() % 5000, 'x')); break;
        }
    }
}

TEST(FolderSize, EqualsFindOverRandomTrees) {
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        ScratchDirectory dir("size");
        randomTree(dir / "root", random, 200);
        int64_t expected = findTotal(dir / "root");
        EXPECT_EQ(getFolderSize(dir / "root"), expected) << round;
        EXPECT_EQ(getFolderSizeSequentially(dir / "root"), expected) << round;
    }
}

TEST(FolderSize, LargeTreeOnThePoolIsExact) {
    ScratchDirectory dir("size");
    std::string root = dir / "models--org--big";
    // One wide blobs folder split into chunks, and enough folders to spread over the pool.
    for (int i = 0; i < 5000; ++i)
        testing::writeFile(root + "/blobs/b" + std::to_string(i), std::string(i % 97, 'b'));
    for (int i = 0; i < 300; ++i) {
        std::string snapshot = root + "/snapshots/s" + std::to_string(i);
        testing::writeFile(snapshot + "/config.json", std::string(i, 'c'));
        symlink("../../blobs/b1", (snapshot + "/model.safetensors").c_str());
    }
    int64_t expected = findTotal(root);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(getFolderSize(root), expected);
}

// What find says of the space `paths` take: allocated blocks of every entry, each inode once.
int64_t findDiskUsage(const std::vector<std::string>& paths) {
    if (paths.empty()) return 0;  // find would walk "." instead
    std::vector<std::string> arguments{
        "-c", R"(find "$@" -printf '%D %i %b\n' 2>/dev/null | sort -u | awk '{s+=$3*512} END {print s+0}')",
        "sh"};
    arguments.insert(arguments.end(), paths.begin(), paths.end());
    return std::stoll(ShellCommandRunner().run("/bin/sh", arguments, 60).stdoutText);
}

TEST(FolderSize, DiskUsageCountsEachInodeOnce) {
    ScratchDirectory dir("usage");
    std::string a = dir / "a", b = dir / "b";
    testing::writeFile(a + "/data", std::string(20000, 'd'));
    testing::writeFile(a + "/inner/more", std::string(9000, 'm'));
    ASSERT_EQ(link((a + "/data").c_str(), (a + "/inner/again").c_str()), 0);
    ASSERT_EQ(link((a + "/data").c_str(), (b + "-linked").c_str()), 0);
    testing::writeFile(b + "/own", std::string(5000, 'o'));
    ASSERT_EQ(symlink(a.c_str(), (dir / "link").c_str()), 0);
    // Wide enough that the walk shares its folders and chunks with the pool.
    for (int i = 0; i < 3000; ++i) {
        std::string file = b + "/wide/f" + std::to_string(i);
        testing::writeFile(file, std::string(i % 50, 'w'));
        if (i % 3 == 0) {
            ASSERT_EQ(link(file.c_str(), (b + "/wide/g" + std::to_string(i)).c_str()), 0);
        }
    }
    const std::vector<std::vector<std::string>> cases = {
        {a},
        {a, b, b + "-linked"},
        {a, a + "/inner", a + "/inner/more"},
        {dir / "link"},
        {a + "/data", b + "-linked"},
        {dir / "missing", b},
        {},
    };
    for (const auto& paths : cases) {
        std::string shown;
        for (const auto& path : paths) shown += path + " ";
        int64_t expected = findDiskUsage(paths);
        EXPECT_EQ(getDiskUsage(paths, nullptr), expected) << shown;
        EXPECT_EQ(getDiskUsage(paths, &WorkPool::shared()), expected) << shown;
    }
    EXPECT_LT(getDiskUsage({dir / "link"}, nullptr), getDiskUsage({a}, nullptr)) << "a link is not followed";
}

TEST(FolderSize, MissingOrLinkedRootAndLinksAddNothing) {
    ScratchDirectory dir("size");
    EXPECT_EQ(getFolderSize(dir / "missing"), 0);
    testing::writeFile(dir / "file", "abc");
    EXPECT_EQ(getFolderSize(dir / "file"), 0);
    testing::writeFile(dir / "real/blob", std::string(1000, 'x'));
    testing::makeDirectories(dir / "holder");
    symlink((dir / "real").c_str(), (dir / "holder/link").c_str());
    EXPECT_EQ(getFolderSize(dir / "holder"), 0);
    EXPECT_EQ(getFolderSize(dir / "real"), 1000);
}

// A chain of `depth` folders "d" below `root`, built through descriptors since its path is far
// longer than PATH_MAX; `atEachLevel` and `atBottom` add entries through the folder's descriptor.
void makeChain(const std::string& root, int depth, const std::function<void(int)>& atEachLevel,
               const std::function<void(int)>& atBottom) {
    testing::makeDirectories(root);
    UniqueFd current(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (int i = 0; i < depth && current.valid(); ++i) {
        if (atEachLevel) atEachLevel(current.get());
        ASSERT_EQ(mkdirat(current.get(), "d", 0755), 0) << "level " << i;
        current = UniqueFd(openat(current.get(), "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    ASSERT_TRUE(current.valid());
    atBottom(current.get());
}

void makeFileAt(int folder, const std::string& name, off_t size) {
    UniqueFd fd(openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    ASSERT_TRUE(fd.valid()) << name;
    ASSERT_EQ(ftruncate(fd.get(), size), 0);
}

// Lowers the descriptor limit to `headroom` above the descriptors open now, for one scope.
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t headroom) {
        getrlimit(RLIMIT_NOFILE, &saved_);
        int highest = 2;
        if (DIR* fds = opendir("/proc/self/fd")) {
            while (dirent* entry = readdir(fds)) highest = std::max(highest, std::atoi(entry->d_name));
            closedir(fds);
        }
        rlimit lowered{static_cast<rlim_t>(highest) + 1 + headroom, saved_.rlim_max};
        setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }

private:
    rlimit saved_{};
};

TEST(FolderSize, DeeperThanPathMaxWithFewDescriptors) {
    const struct {
        const char* name;
        std::function<void(int)> atEachLevel;
        std::function<void(int)> atBottom;
    } cases[] = {
        {"a file at the bottom", nullptr, [](int fd) { makeFileAt(fd, "leaf", 123457); }},
        // Coming back up, every level has a side folder left to enter.
        {"a side folder at every level",
         [](int fd) {
             mkdirat(fd, "side", 0755);
             UniqueFd side(openat(fd, "side", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
             makeFileAt(side.get(), "s", 7);
         },
         [](int fd) { makeFileAt(fd, "leaf", 11); }},
        // Enough entries at the bottom to start the pool there.
        {"five thousand files at the bottom", nullptr,
         [](int fd) {
             for (int i = 0; i < 5000; ++i)
                 makeFileAt(fd, std::string("f").append(std::to_string(i)), i % 50);
         }},
    };
    for (const auto& c : cases) {
        ScratchDirectory dir("deep");
        std::string root = dir / "root";
        makeChain(root, 3000, c.atEachLevel, c.atBottom);
        int64_t expected = findTotal(root);
        ASSERT_GT(expected, 3000 * 2) << c.name;
        {
            DescriptorLimit limit(512);  // one descriptor per level would run out
            EXPECT_EQ(getFolderSizeSequentially(root), expected) << c.name;
            EXPECT_EQ(getFolderSize(root), expected) << c.name;
        }
        (void)SafeDeletionEngine().deleteItem(root, false);  // quicker than path-based clean-up this deep
    }
}

// What a forked child reports: its exit code and the values it wrote.
struct ChildOutcome {
    bool exited = false;
    int code = -1;
    std::vector<int64_t> values;
};

ChildOutcome inChild(const std::function<int(std::vector<int64_t>&)>& body) {
    int channel[2];
    if (pipe(channel) != 0) return {};
    pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        std::vector<int64_t> values;
        int code = 101;  // an exception left the code under test
        try {
            code = body(values);
        } catch (...) {
        }
        ssize_t bytes = static_cast<ssize_t>(values.size() * sizeof(int64_t));
        if (write(channel[1], values.data(), bytes) != bytes) code = 100;
        _exit(code);
    }
    close(channel[1]);
    ChildOutcome outcome;
    int64_t value;
    while (read(channel[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value))
        outcome.values.push_back(value);
    close(channel[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    outcome.exited = WIFEXITED(status);
    outcome.code = outcome.exited ? WEXITSTATUS(status) : -1;
    return outcome;
}

bool threadCanStart() {
    try {
        std::thread([] {}).join();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

TEST(FolderSize, GoesOnWithTheHelperThreadsItCanStart) {
    ScratchDirectory dir("threads");
    chmod(dir.path().c_str(), 0755);
    std::string root = dir / "tree";
    for (int i = 0; i < 5000; ++i)
        testing::writeFile(root + "/wide/f" + std::to_string(i), std::string(i % 31, 'w'));
    for (int i = 0; i < 200; ++i)
        testing::writeFile(root + "/many/s" + std::to_string(i) + "/f", std::string(i, 'm'));
    // Readable by the user the child becomes, whatever the umask.
    (void)ShellCommandRunner().run("/bin/chmod", {"-R", "a+rX", root}, 60);
    int64_t expected = findTotal(root);
    const bool root_user = geteuid() == 0;
    const struct {
        const char* name;
        rlim_t processLimit;  // for a user of its own that runs nothing else
        bool needsRoot;
    } cases[] = {
        {"no helper can start", 0, false},
        {"two helpers start, then no more", 3, true},
    };
    for (const auto& c : cases) {
        if (c.needsRoot && !root_user) continue;
        ChildOutcome outcome = inChild([&](std::vector<int64_t>& values) {
            // The limit binds only a user without privileges; "." keeps the tree reachable as one.
            if (chdir(root.c_str()) != 0) return 2;
            if (root_user && (setgroups(0, nullptr) != 0 || setgid(54321) != 0 || setuid(54321) != 0))
                return 3;
            rlimit limit{c.processLimit, c.processLimit};
            if (setrlimit(RLIMIT_NPROC, &limit) != 0) return 4;
            if (c.processLimit == 0 && threadCanStart()) return 5;
            values.push_back(getFolderSize("."));
            values.push_back(getFolderSize("."));
            return 0;
        });
        ASSERT_TRUE(outcome.exited) << c.name << ": the walk did not end normally";
        ASSERT_EQ(outcome.code, 0) << c.name << (outcome.code == 101 ? ": an exception left the walk" : "");
        EXPECT_EQ(outcome.values, (std::vector<int64_t>{expected, expected})) << c.name;
    }
}

int64_t entrySize(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

TEST(FolderSize, MountsInsideAreNotEntered) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    const struct {
        const char* name;
        std::function<int(const std::string& source, const std::string& point)> mountAt;
    } cases[] = {
        {"tmpfs, another device",
         [](const std::string&, const std::string& point) {
             if (mount("tmpfs", point.c_str(), "tmpfs", 0, "size=1m") != 0) return -1;
             testing::writeFile(point + "/inside", std::string(7000, 't'));
             return 0;
         }},
        {"bind mount of a folder outside, same device",
         [](const std::string& source, const std::string& point) {
             return mount(source.c_str(), point.c_str(), nullptr, MS_BIND, nullptr);
         }},
        {"bind mount of the tree into itself",
         [](const std::string&, const std::string& point) {
             std::string tree = point.substr(0, point.rfind("/sub/"));
             return mount(tree.c_str(), point.c_str(), nullptr, MS_BIND, nullptr);
         }},
    };
    for (const auto& c : cases) {
        ScratchDirectory dir("mounts");
        std::string root = dir / "tree", outside = dir / "outside", point = root + "/sub/point";
        testing::writeFile(root + "/kept", std::string(100, 'k'));
        testing::writeFile(root + "/sub/also", std::string(10, 'a'));
        testing::makeDirectories(point);
        testing::writeFile(outside + "/far", std::string(5000, 'f'));
        // The mount point adds nothing, like a link.
        int64_t expected = findTotal(root) - entrySize(point);
        ChildOutcome outcome = inChild([&](std::vector<int64_t>& values) {
            // A mount namespace of its own: nothing staged here is seen outside the child.
            if (unshare(CLONE_NEWNS) != 0) return 10;
            if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 10;
            if (c.mountAt(outside, point) != 0) return 10;
            values.push_back(getFolderSize(root));
            values.push_back(getFolderSizeSequentially(root));
            umount2(point.c_str(), MNT_DETACH);
            return 0;
        });
        ASSERT_TRUE(outcome.exited) << c.name;
        if (outcome.code == 10) GTEST_SKIP() << "cannot stage mounts here";
        ASSERT_EQ(outcome.code, 0) << c.name;
        EXPECT_EQ(outcome.values, (std::vector<int64_t>{expected, expected})) << c.name;
    }
}

// The names of a folder's entries in the order the system lists them.
std::vector<std::string> listingOrder(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

bool lists(int folderFd, const char* name) {
    struct stat info;
    return fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) == 0;
}

TEST(FolderSize, EntriesThatVanishWhileWalkedAddNothing) {
    for (bool parallel : {false, true}) {
        // A file and a folder gone between the listing and the look at them.
        {
            ScratchDirectory dir("vanish");
            std::string root = dir / "root";
            testing::writeFile(root + "/a/keep", std::string(100, 'k'));
            testing::writeFile(root + "/a/gone-file", std::string(300, 'g'));
            testing::writeFile(root + "/a/gone-dir/inner", std::string(500, 'i'));
            int64_t expected = findTotal(root) - 300 - 500 - entrySize(root + "/a/gone-dir");
            auto hook = [&](int fd) {
                if (!lists(fd, "gone-file")) return;
                unlinkat(fd, "gone-file", 0);
                testing::removeTree(root + "/a/gone-dir");
            };
            EXPECT_EQ(getFolderSize(root, parallel, hook), expected) << parallel;
        }
        // A folder gone after its parent's entries were looked at, before it was entered.
        {
            ScratchDirectory dir("vanish");
            std::string root = dir / "root";
            testing::writeFile(root + "/a/one/inner", std::string(700, '1'));
            testing::writeFile(root + "/a/two/inner", std::string(700, '2'));
            std::vector<std::string> order = listingOrder(root + "/a");
            ASSERT_EQ(order.size(), 2u);
            std::string first = order[0], second = root + "/a/" + order[1];
            int64_t total = findTotal(root);
            auto hook = [&](int fd) {
                struct stat here, expectedFirst;
                if (fstat(fd, &here) != 0 || stat((root + "/a/" + first).c_str(), &expectedFirst) != 0)
                    return;
                if (here.st_ino == expectedFirst.st_ino) testing::removeTree(second);
            };
            int64_t secondEntry = entrySize(second);
            int64_t size = getFolderSize(root, parallel, hook);
            // Whether the folder's own entry was counted before it went depends only on when it was looked
            // at.
            EXPECT_TRUE(size == total - 700 || size == total - 700 - secondEntry) << size << " " << parallel;
        }
    }
}

}  // namespace
}  // namespace tarnwick
