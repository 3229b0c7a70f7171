#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "deletion/SafeDeletionEngine.h"
#include "support/ScratchHome.h"
#include "support/TreeSnapshot.h"

namespace tarnwick {
namespace {

using testing::exists;
using testing::makeDirectories;
using testing::ScratchDirectory;
using testing::treeSnapshot;
using testing::writeFile;

// Runs `body` with the current directory set to `directory`, so that a relative path would hit it.
template <typename Body>
void inDirectory(const std::string& directory, Body body) {
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(directory.c_str()), 0);
    body();
    ASSERT_EQ(chdir(previous), 0);
}

TEST(SafeDeletionPath, EmptyAndRelativePathsAreRefused) {
    struct Row {
        const char* name;
        std::string path;
        std::string refusal;
    };
    const Row rows[] = {
        {"empty", "", "Refusing to delete an empty path"},
        {"dot", ".", "Refusing to delete a relative path: ."},
        {"dot dot", "..", "Refusing to delete a relative path: .."},
        {"a name", "x", "Refusing to delete a relative path: x"},
        {"a name below", "x/y", "Refusing to delete a relative path: x/y"},
        {"dot slash", "./x", "Refusing to delete a relative path: ./x"},
        {"dot dot slash", "../outer", "Refusing to delete a relative path: ../outer"},
    };
    ScratchDirectory dir("relative");
    std::string inner = dir / "inner";
    writeFile(inner + "/x/y/file");
    writeFile(dir / "outer/file");
    auto before = treeSnapshot(dir.path());
    SafeDeletionEngine engine;
    inDirectory(inner, [&] {
        for (const auto& row : rows) {
            for (bool shield : {false, true}) {
                EXPECT_EQ(engine.deleteItem(row.path, shield), (DeletionReport{{}, {}, {row.refusal}}))
                    << row.name << ", shield " << shield;
            }
            EXPECT_EQ(engine.deletionRefusal(row.path), row.refusal) << row.name;
        }
    });
    EXPECT_EQ(treeSnapshot(dir.path()), before);
}

// root/link leads to root/elsewhere/sub, so "link/.." is root/elsewhere for the kernel but root as
// written; root/sibling leads to root/real, whose parent is root either way.
class SafeDeletionDotDot : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(root + "/home/file", "lexical");
        writeFile(root + "/elsewhere/home/file", "kernel");
        makeDirectories(root + "/elsewhere/sub");
        makeDirectories(root + "/real");
        ASSERT_EQ(symlink((root + "/elsewhere/sub").c_str(), (root + "/link").c_str()), 0);
        ASSERT_EQ(symlink((root + "/real").c_str(), (root + "/sibling").c_str()), 0);
    }

    ScratchDirectory dir{"dotdot"};
    std::string root = dir / "root";
    SafeDeletionEngine engine;
};

TEST_F(SafeDeletionDotDot, RefusedWhenTheKernelWouldResolveElsewhere) {
    const struct {
        const char* name;
        std::string path;
    } rows[] = {
        {"file below link/..", root + "/link/../home/file"},
        {"folder below link/..", root + "/link/../home"},
        {"link/.. itself", root + "/link/.."},
        {"link/.. with a trailing dot", root + "/link/../."},
        {"dots and separators around it", root + "/./link//../home/"},
    };
    auto before = treeSnapshot(dir.path());
    for (const auto& row : rows) {
        std::string refusal =
            "Refusing to delete a path whose \"..\" leads elsewhere than it reads: " + row.path;
        for (bool shield : {false, true}) {
            EXPECT_EQ(engine.deleteItem(row.path, shield), (DeletionReport{{}, {}, {refusal}}))
                << row.name << ", shield " << shield;
        }
        EXPECT_EQ(engine.deletionRefusal(row.path), refusal) << row.name;
    }
    EXPECT_EQ(treeSnapshot(dir.path()), before);
}

TEST_F(SafeDeletionDotDot, AcceptedWhenBothFormsAgree) {
    const struct {
        const char* name;
        std::string path;
    } rows[] = {
        {"dot dot through a real folder", root + "/real/../home/file"},
        {"dot dot back into the same folder", root + "/home/../home/file"},
        {"dot dot through a link to a sibling", root + "/sibling/../home/file"},
    };
    for (const auto& row : rows) {
        writeFile(root + "/home/file", "lexical");
        EXPECT_EQ(engine.deletionRefusal(row.path), std::nullopt) << row.name;
        auto report = engine.deleteItem(row.path, false);
        EXPECT_EQ(report.removed, std::vector<std::string>{row.path}) << row.name;
        EXPECT_TRUE(report.succeeded()) << row.name;
        EXPECT_FALSE(exists(root + "/home/file")) << row.name;
    }
    EXPECT_TRUE(exists(root + "/elsewhere/home/file"));
}

TEST_F(SafeDeletionDotDot, MissingAsWrittenIsAnEmptyReport) {
    // The kernel cannot walk through "missing", so nothing is there, whatever the lexical form names.
    std::string path = root + "/missing/../home/file";
    EXPECT_EQ(engine.deleteItem(path, false), DeletionReport{});
    EXPECT_EQ(engine.deletionRefusal(path), std::nullopt);
    EXPECT_TRUE(exists(root + "/home/file"));
}

}  // namespace
}  // namespace tarnwick
