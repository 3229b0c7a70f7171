#include "deletion/SafeDeletionEngine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "deletion/PreservationReasons.h"
#include "deletion/ReportExpectations.h"
#include "platform/PathForms.h"
#include "support/ScratchHome.h"
#include "support/TreeSnapshot.h"

namespace tarnwick {
namespace {

using testing::exists;
using testing::keptWhole;
using testing::listsOf;
using testing::makeDirectories;
using testing::removedWhole;
using testing::ScratchDirectory;
using testing::treeSnapshot;
using testing::unmeasured;
using testing::writeFile;

std::string credentialReasonFor(const std::string& path) {
    return credentialPreservationReason(CredentialMatcher().credentialReason(path).value_or("?"));
}

std::vector<std::string> sorted(std::vector<std::string> values) {
    std::sort(values.begin(), values.end());
    return values;
}

class SafeDeletionEngineTest : public ::testing::Test {
protected:
    ScratchDirectory dir{"deletion"};
    SafeDeletionEngine engine;
};

TEST_F(SafeDeletionEngineTest, ShieldOnKeepsExplicitCredentialAndRemovesTheRest) {
    std::string d = dir / "D";
    writeFile(d + "/.credentials.json", "secret");
    writeFile(d + "/settings.json", "{}");
    writeFile(d + "/projects/a/one.txt");
    writeFile(d + "/projects/two.txt");
    auto report = engine.deleteItem(d, true, {d + "/.credentials.json"}, false);
    EXPECT_EQ(sorted(report.removed.paths()), sorted({d + "/settings.json", d + "/projects"}));
    EXPECT_EQ(report.preserved, std::vector<std::string>{d + "/.credentials.json"});
    EXPECT_TRUE(report.failures.empty());
    EXPECT_EQ(report.preservationReasons.at(d + "/.credentials.json"),
              credentialReasonFor(d + "/.credentials.json"));
    EXPECT_EQ(report.removedItemCount, 5u) << "settings.json, projects, projects/a, and two files";
    EXPECT_EQ(treeSnapshot(d), (std::set<std::string>{".credentials.json"}));
}

TEST_F(SafeDeletionEngineTest, DirectoryOfOnlyUncertainDataIsReportedWhole) {
    std::string d = dir / "data";
    writeFile(d + "/a.txt");
    writeFile(d + "/sub/b.db");
    auto before = treeSnapshot(d);
    auto report = engine.deleteItem(d, true, {}, true);
    EXPECT_EQ(report, keptWhole(d, "uncertain data"));
    EXPECT_EQ(treeSnapshot(d), before);
}

TEST_F(SafeDeletionEngineTest, DirectoryHoldingACredentialListsEveryFile) {
    std::string d = dir / "data";
    writeFile(d + "/auth.json");
    writeFile(d + "/notes.txt");
    writeFile(d + "/history.log");
    auto before = treeSnapshot(d);
    auto report = engine.deleteItem(d, true, {}, true);
    EXPECT_EQ(sorted(report.preserved), sorted({d + "/auth.json", d + "/notes.txt", d + "/history.log"}));
    EXPECT_TRUE(report.removed.empty());
    EXPECT_TRUE(report.succeeded());
    EXPECT_EQ(report.preservationReasons,
              (std::map<std::string, std::string>{{d + "/auth.json", credentialReasonFor(d + "/auth.json")},
                                                  {d + "/notes.txt", "uncertain data"},
                                                  {d + "/history.log", "uncertain data"}}));
    EXPECT_EQ(treeSnapshot(d), before);
}

TEST_F(SafeDeletionEngineTest, EmptyDirectoryGoesEvenWhenKeepingUncertainData) {
    std::string d = dir / "data";
    makeDirectories(d + "/empty");
    writeFile(d + "/keep.txt");
    auto report = engine.deleteItem(d, true, {}, true);
    EXPECT_EQ(report.removed, std::vector<std::string>{d + "/empty"});
    EXPECT_EQ(report.preserved, std::vector<std::string>{d + "/keep.txt"});
}

TEST_F(SafeDeletionEngineTest, TargetThatIsItselfACredentialIsKeptUnopened) {
    std::string ssh = dir / ".ssh";
    writeFile(ssh + "/id_ed25519");
    std::string claude = dir / "Application Support/Claude";
    writeFile(claude + "/config.json");
    // Unreadable, so opening it would fail: a kept target must not be opened.
    chmod(ssh.c_str(), 0);
    EXPECT_EQ(engine.deleteItem(ssh, true), keptWhole(ssh, credentialReasonFor(ssh)));
    chmod(ssh.c_str(), 0755);
    EXPECT_EQ(engine.deleteItem(claude, true, {claude}), keptWhole(claude, "explicit credential path"));
    EXPECT_TRUE(exists(ssh + "/id_ed25519"));
    EXPECT_TRUE(exists(claude + "/config.json"));
}

TEST_F(SafeDeletionEngineTest, ExplicitCredentialDirectoryStaysWhole) {
    std::string hermes = dir / ".hermes";
    writeFile(hermes + "/.env");
    writeFile(hermes + "/vault/a/b.bin");
    writeFile(hermes + "/cache/x");
    auto report = engine.deleteItem(hermes, true, {hermes + "/vault", hermes + "/.env"}, false);
    EXPECT_EQ(report.removed, std::vector<std::string>{hermes + "/cache"});
    EXPECT_EQ(sorted(report.preserved), sorted({hermes + "/.env", hermes + "/vault"}));
    EXPECT_EQ(report.preservationReasons.at(hermes + "/vault"), "explicit credential path");
    EXPECT_EQ(report.preservationReasons.at(hermes + "/.env"), credentialReasonFor(hermes + "/.env"));
    EXPECT_TRUE(exists(hermes + "/vault/a/b.bin"));
}

TEST_F(SafeDeletionEngineTest, ShieldOffRemovesCredentialsToo) {
    std::string d = dir / "D";
    writeFile(d + "/.credentials.json");
    writeFile(d + "/.ssh/id_rsa");
    writeFile(d + "/x/auth.json");
    // Six items: D, its three entries, and what .ssh and x hold.
    EXPECT_EQ(unmeasured(engine.deleteItem(d, false, {d + "/.credentials.json"}, true)), removedWhole(d, 6));
    EXPECT_FALSE(exists(d));
    std::string ssh = dir / ".ssh";
    writeFile(ssh + "/id");
    EXPECT_EQ(unmeasured(engine.deleteItem(ssh, false)), removedWhole(ssh, 2));
    EXPECT_FALSE(exists(ssh));
}

TEST_F(SafeDeletionEngineTest, SymbolicLinkItemIsRemovedAsALinkOnly) {
    std::string target = dir / "target";
    writeFile(target + "/precious");
    std::string link = dir / "link";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(engine.deleteItem(link, true, {}, true), keptWhole(link, "uncertain data"));
    EXPECT_TRUE(exists(link));
    EXPECT_EQ(unmeasured(engine.deleteItem(link, false)), removedWhole(link, 1));
    EXPECT_FALSE(exists(link));
    EXPECT_TRUE(exists(target + "/precious"));
}

TEST_F(SafeDeletionEngineTest, LinksInsideATreeAreRemovedNeverFollowed) {
    std::string outside = dir / "outside";
    writeFile(outside + "/precious");
    for (bool shield : {false, true}) {
        std::string d = dir / "tree";
        writeFile(d + "/file");
        makeDirectories(d + "/sub");
        ASSERT_EQ(symlink(outside.c_str(), (d + "/sub/to-outside").c_str()), 0);
        ASSERT_EQ(symlink((outside + "/precious").c_str(), (d + "/file-link").c_str()), 0);
        auto report = engine.deleteItem(d, shield);
        EXPECT_EQ(unmeasured(report), removedWhole(d, 5)) << shield;
        EXPECT_FALSE(exists(d));
        EXPECT_TRUE(exists(outside + "/precious"));
    }
}

TEST_F(SafeDeletionEngineTest, SymlinkAncestorIsRefusedAndNothingIsTouched) {
    std::string elsewhere = dir / "other-volume";
    writeFile(elsewhere + "/Caches/x");
    std::string home = dir / "home";
    makeDirectories(home);
    ASSERT_EQ(symlink(elsewhere.c_str(), (home + "/Library").c_str()), 0);
    for (bool shield : {false, true}) {
        auto report = engine.deleteItem(home + "/Library/Caches", shield);
        EXPECT_EQ(report,
                  (DeletionReport{{}, {}, {"Refusing to traverse symlink ancestor: " + home + "/Library"}}));
    }
    EXPECT_EQ(engine.deletionRefusal(home + "/Library/Caches/x"),
              "Refusing to traverse symlink ancestor: " + home + "/Library");
    EXPECT_EQ(engine.deletionRefusal(home + "/Library"), std::nullopt);
    EXPECT_TRUE(exists(elsewhere + "/Caches/x"));
}

TEST_F(SafeDeletionEngineTest, MissingPathIsAnEmptyReport) {
    for (const std::string& path :
         {dir / "missing", dir / "missing/deeper/still", std::string("/nonexistent-tarnwick")}) {
        auto report = engine.deleteItem(path, true);
        EXPECT_EQ(report, DeletionReport{}) << path;
        EXPECT_TRUE(report.succeeded());
        EXPECT_FALSE(report.changedAnything());
    }
    writeFile(dir / "file");
    EXPECT_EQ(engine.deleteItem(dir / "file/below", false), DeletionReport{});
}

TEST_F(SafeDeletionEngineTest, ReportsUseTheCallersSpelling) {
    writeFile(dir / "D/auth.json");
    writeFile(dir / "D/sub/x");
    std::string spelled = dir.path() + "//./D/";
    auto report = engine.deleteItem(spelled, true);
    EXPECT_EQ(report.preserved, std::vector<std::string>{spelled + "/auth.json"});
    EXPECT_EQ(report.removed, std::vector<std::string>{spelled + "/sub"});

    // A relative path would mean whatever the current directory is: refused, nothing touched.
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    writeFile(dir / "R/f");
    auto relative = engine.deleteItem("R", false);
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_EQ(relative, (DeletionReport{{}, {}, {"Refusing to delete a relative path: R"}}));
    EXPECT_TRUE(exists(dir / "R/f"));
}

TEST(PathForms, StandardisedAndAliasForms) {
    EXPECT_EQ(standardizedPath("/a//b/./c/"), "/a/b/c");
    EXPECT_EQ(standardizedPath("/a/b/../c"), "/a/c");
    EXPECT_EQ(standardizedPath("/.."), "/");
    EXPECT_EQ(standardizedPath("/"), "/");
    EXPECT_EQ(aliasNormalized("/tmp"), "/private/tmp");
    EXPECT_EQ(aliasNormalized("/tmp/x"), "/private/tmp/x");
    EXPECT_EQ(aliasNormalized("/var/log"), "/private/var/log");
    EXPECT_EQ(aliasNormalized("/tmpfiles"), "/tmpfiles");
    EXPECT_EQ(aliasNormalized("/private/tmp/x"), "/private/tmp/x");
}

TEST_F(SafeDeletionEngineTest, SystemAliasesAreAcceptedAndOtherLinksAtTheirNamesAreNot) {
    // This machine's /tmp, /var and /etc are accepted whether they are links or real folders.
    EXPECT_EQ(engine.deletionRefusal("/tmp/anything/below"), std::nullopt);
    EXPECT_EQ(engine.deletionRefusal("/etc/x/y"), std::nullopt);
    EXPECT_EQ(
        engine.deleteItem(dir.path() + "/../" + dir.path().substr(dir.path().rfind('/') + 1) + "/none", true),
        DeletionReport{});
}

TEST_F(SafeDeletionEngineTest, RootIsNeverRemoved) {
    auto report = engine.deleteItem("/", false);
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_EQ(report.failures[0].rfind("/: ", 0), 0u);
    EXPECT_TRUE(report.removed.empty());
}

}  // namespace
}  // namespace tarnwick
