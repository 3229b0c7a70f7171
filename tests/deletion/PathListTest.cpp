#include <gtest/gtest.h>

#include "deletion/DeletionReport.h"
#include "deletion/PathList.h"

namespace tarnwick {
namespace {

TEST(PathList, PathsUnderSharedFoldersReadWholeInTheirOrder) {
    PathList list;
    auto top = list.folder("/home/u/app");
    auto sub = list.folder(top, "sub");
    list.add(sub, "a");
    list.push_back("/elsewhere/b");
    list.add(top, "c");
    EXPECT_EQ(list, (std::vector<std::string>{"/home/u/app/sub/a", "/elsewhere/b", "/home/u/app/c"}));

    auto mark = list.mark();
    list.add(list.folder(sub, "deeper"), "gone");
    list.rollBack(mark);
    list.add(sub, "d");
    EXPECT_EQ(list.paths(), (std::vector<std::string>{"/home/u/app/sub/a", "/elsewhere/b", "/home/u/app/c",
                                                      "/home/u/app/sub/d"}));
}

TEST(PathList, MergedReportsKeepEachListsFolders) {
    DeletionReport first, second;
    auto one = first.removed.folder("/one");
    first.removed.add(first.removed.folder(one, "x"), "f");
    auto two = second.removed.folder("/two");
    second.removed.add(two, "g");
    second.removed.add(second.removed.folder(two, "y"), "h");
    first.merge(second);
    first.merge(DeletionReport{{"/three"}, {}, {}});
    EXPECT_EQ(first.removed, (std::vector<std::string>{"/one/x/f", "/two/g", "/two/y/h", "/three"}));
}

}  // namespace
}  // namespace tarnwick
