#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "deletion/SafeDeletionEngine.h"
#include "platform/MountIdentity.h"
#include "support/DeepChain.h"
#include "support/ScratchHome.h"
#include "support/ScratchMount.h"
#include "support/TreeSnapshot.h"

namespace tarnwick {
namespace {

using testing::chainPath;
using testing::exists;
using testing::ScratchDirectory;
using testing::ScratchMount;
using testing::treeSnapshot;
using testing::writeFile;

enum class Layout {
    small,  // walked on the calling thread
    large,  // the Shield-off removal runs on its pool of threads
    deep,   // past the directories either walk holds open at once
};

struct Row {
    const char* name;
    ScratchMount::Kind kind;
    Layout layout;
};

// Where the mount point goes inside the target, and what else the target holds.
std::string makeTarget(const std::string& target, Layout layout) {
    writeFile(target + "/z");
    writeFile(target + "/b/y");
    std::string holder = target + "/a";
    if (layout == Layout::large) {
        std::vector<std::string> files;
        for (int i = 0; i < 6000; ++i) files.push_back(std::string("f").append(std::to_string(i)));
        EXPECT_TRUE(testing::makeChain(target + "/bulk", 0, "", files));
    } else if (layout == Layout::deep) {
        EXPECT_TRUE(testing::makeChain(holder, 200, "d", {}, {"f"}));
        holder = chainPath(holder, 200, "d");
    }
    writeFile(holder + "/x");
    return holder + "/mnt";
}

TEST(SafeDeletionMount, AMountInsideTheTargetIsKeptAndNeverEntered) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    const Row rows[] = {
        {"tmpfs", ScratchMount::Kind::tmpfs, Layout::small},
        {"bind mount of the same device", ScratchMount::Kind::bind, Layout::small},
        {"tmpfs beside a large tree", ScratchMount::Kind::tmpfs, Layout::large},
        {"bind mount beside a large tree", ScratchMount::Kind::bind, Layout::large},
        {"tmpfs deep down", ScratchMount::Kind::tmpfs, Layout::deep},
        {"bind mount deep down", ScratchMount::Kind::bind, Layout::deep},
    };
    for (const auto& row : rows) {
        for (bool shield : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (shield ? ", shield on" : ", shield off"));
            ScratchDirectory dir("mount");
            std::string source = dir / "source";
            writeFile(source + "/keep.txt", "kept");
            std::string target = dir / "target";
            std::string point = makeTarget(target, row.layout);
            ScratchMount mount(row.kind, point, source);
            if (!mount.staged()) GTEST_SKIP() << "cannot mount here";
            if (row.kind == ScratchMount::Kind::bind) {
                auto identity = mountIdentityAt(AT_FDCWD, point.c_str());
                if (!identity || identity->mountId == 0)
                    GTEST_SKIP() << "no mount ids to tell a bind mount by";
            } else {
                writeFile(point + "/keep.txt", "kept");
            }
            auto inside = treeSnapshot(point);

            auto report = SafeDeletionEngine().deleteItem(target, shield);
            EXPECT_EQ(report.preserved, std::vector<std::string>{point});
            EXPECT_EQ(report.preservationReasons,
                      (std::map<std::string, std::string>{{point, "on another filesystem"}}));
            EXPECT_TRUE(report.failures.empty()) << report.failures.front();
            EXPECT_EQ(treeSnapshot(point), inside);
            EXPECT_TRUE(exists(point + "/keep.txt"));
            EXPECT_TRUE(exists(source + "/keep.txt"));
            // The folders that hold the mount point stay, unreported; everything else goes.
            EXPECT_TRUE(std::find(report.removed.begin(), report.removed.end(), target) ==
                        report.removed.end());
            EXPECT_FALSE(exists(target + "/z"));
            EXPECT_FALSE(exists(target + "/b"));
            EXPECT_FALSE(exists(point.substr(0, point.rfind('/')) + "/x"));
            EXPECT_FALSE(exists(target + "/bulk"));
            EXPECT_TRUE(report.changedAnything());
            if (shield) {
                EXPECT_NE(std::find(report.removed.begin(), report.removed.end(), target + "/b"),
                          report.removed.end());
            } else {
                EXPECT_TRUE(report.removed.empty());
            }
        }
    }
}

}  // namespace
}  // namespace tarnwick
