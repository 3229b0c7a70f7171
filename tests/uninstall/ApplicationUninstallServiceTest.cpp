#include "uninstall/ApplicationUninstallService.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "catalogue/ApplicationDetectionRegistry.h"
#include "platform/Glob.h"
#include "support/ScratchHome.h"
#include "support/ScriptedRunner.h"
#include "support/TestCatalogue.h"
#include "support/TreeSnapshot.h"

namespace tarnwick {
namespace {

using testing::exists;
using testing::writeFile;

class ApplicationUninstallServiceTest : public ::testing::Test {
protected:
    std::string at(const std::string& path) const { return testing::rootedPath(root.path(), path); }
    ApplicationDetectionRule rule(const std::string& name) const {
        return testing::catalogueRootedAt(root.path()).rule(name);
    }
    ApplicationUninstallService service(bool running = false) {
        return ApplicationUninstallService(std::make_shared<SafeDeletionEngine>(), InstallationDetector(),
                                           [this, running](const std::vector<std::string>& names) {
                                               askedFor = names;
                                               return running;
                                           });
    }
    static std::string same(const std::string& path) { return path; }

    testing::ScratchDirectory root{"uninstall"};
    std::vector<std::string> askedFor;
};

TEST_F(ApplicationUninstallServiceTest, RunningToolIsRefusedAndNothingDeleted) {
    writeFile(at("~/.codex/auth.json"));
    auto result = service(true).uninstall(rule("Codex Tooling"), false, same);
    EXPECT_EQ(result.deletionReport.failures,
              std::vector<std::string>{"Codex Tooling is currently running. Quit Codex Tooling before removing it."});
    EXPECT_EQ(result.presence, InstallationPresence::installed);
    EXPECT_TRUE(result.remainingDataPaths.empty());
    EXPECT_TRUE(exists(at("~/.codex/auth.json")));
    EXPECT_EQ(askedFor, rule("Codex Tooling").processNames);
}

TEST_F(ApplicationUninstallServiceTest, ShieldOnKeepsDataAndRemovesExecutables) {
    writeFile(at("~/.openai/api_key"));
    writeFile(at("~/.openai/config"));
    writeFile(at("~/.local/bin/openai"), "#!/bin/sh\n", 0755);
    auto result = service().uninstall(rule("OpenAI CLI / Python"), true, same);
    EXPECT_FALSE(exists(at("~/.local/bin/openai")));
    EXPECT_TRUE(exists(at("~/.openai/api_key")) && exists(at("~/.openai/config")));
    EXPECT_EQ(result.remainingDataPaths,
              (std::vector<std::string>{at("~/.openai"), at("~/.openai/api_key"), at("~/.openai/config")}));
    EXPECT_EQ(result.presence, InstallationPresence::residualData);
    EXPECT_TRUE(result.succeeded());
}

TEST_F(ApplicationUninstallServiceTest, ShieldOffRemovesEverything) {
    writeFile(at("~/.openai/api_key"));
    writeFile(at("~/.local/bin/openai"), "", 0755);
    auto result = service().uninstall(rule("OpenAI CLI / Python"), false, same);
    EXPECT_FALSE(exists(at("~/.openai")));
    EXPECT_EQ(result.presence, InstallationPresence::absent);
    EXPECT_TRUE(result.remainingDataPaths.empty());
    EXPECT_EQ(result.deletionReport.removed, (std::vector<std::string>{at("~/.openai"), at("~/.local/bin/openai")}));
}

TEST_F(ApplicationUninstallServiceTest, CancellationBeforeTheFirstPathTouchesNothing) {
    writeFile(at("~/.ollama/models/x"));
    auto result = service().uninstall(rule("Ollama"), false, same, [] { return true; });
    EXPECT_EQ(result.deletionReport.failures, std::vector<std::string>{"Operation cancelled."});
    EXPECT_TRUE(result.deletionReport.removed.empty());
    EXPECT_EQ(result.remainingDataPaths, std::vector<std::string>{at("~/.ollama")});
    EXPECT_EQ(result.presence, InstallationPresence::residualData);
    EXPECT_TRUE(askedFor.empty());
}

TEST_F(ApplicationUninstallServiceTest, CancellationBetweenPathsStopsThere) {
    writeFile(at("/Applications/Ollama.app/Contents/Info.plist"));
    writeFile(at("~/.ollama/id"));
    int asked = 0;
    auto result = service().uninstall(rule("Ollama"), false, same, [&] { return ++asked > 2; });
    EXPECT_FALSE(exists(at("/Applications/Ollama.app")));
    EXPECT_TRUE(exists(at("~/.ollama/id")));
    EXPECT_EQ(result.deletionReport.failures, std::vector<std::string>{"Operation cancelled."});
}

TEST_F(ApplicationUninstallServiceTest, ClaudeCachePatternsDeleteEveryMatchInGlobOrder) {
    testing::makeDirectories(at("~/Library/Caches/com.anthropic.claude-b"));
    testing::makeDirectories(at("~/Library/Caches/com.anthropic.claude-a"));
    testing::makeDirectories(at("~/Library/Caches/unrelated"));
    auto result = service().uninstall(rule("Claude"), false, same);
    EXPECT_EQ(result.deletionReport.removed, (std::vector<std::string>{at("~/Library/Caches/com.anthropic.claude-a"),
                                                                       at("~/Library/Caches/com.anthropic.claude-b")}));
    EXPECT_TRUE(result.deletionReport.failures.empty());
    EXPECT_TRUE(exists(at("~/Library/Caches/unrelated")));
}

TEST_F(ApplicationUninstallServiceTest, ExpandWildcardPath) {
    writeFile(at("/g/b.txt"));
    writeFile(at("/g/a.txt"));
    writeFile(at("/g/.hidden.txt"));
    EXPECT_EQ(expandWildcardPath(at("/g/*.txt")), (std::vector<std::string>{at("/g/a.txt"), at("/g/b.txt")}));
    EXPECT_EQ(expandWildcardPath(at("/g/{b,a}.txt")), (std::vector<std::string>{at("/g/b.txt"), at("/g/a.txt")}));
    EXPECT_EQ(expandWildcardPath(at("/g/*.none")), std::vector<std::string>{at("/g/*.none")});
}

TEST(ProcessCheck, LeavesOutOurOwnLineageAndMatchesTheRest) {
    std::string listing =
        "    1     0 init            /sbin/init\n"
        "  100     1 bash            -bash\n"
        "  200   100 sudo            sudo tarnwick uninstall ChatGPT\n"
        "  300   200 tarnwick        tarnwick uninstall ChatGPT\n"
        "  400     1 Codex (Service) /Applications/Codex.app/codex app-server --stdio\n";
    std::string searched = processListWithoutLineage(listing, 300);
    EXPECT_EQ(searched.find("ChatGPT"), std::string::npos) << searched;
    EXPECT_NE(searched.find("codex app-server"), std::string::npos);
    EXPECT_EQ(searched.find("/sbin/init"), std::string::npos) << "init is an ancestor too";

    auto runner = std::make_shared<testing::ScriptedRunner>();
    runner->answer("-axo", testing::ScriptedRunner::ok(listing));
    auto alive = ApplicationUninstallService::liveProcessAliveChecker(runner);
    EXPECT_FALSE(alive({}));
    EXPECT_TRUE(runner->runs().empty()) << "an empty list runs nothing";
    EXPECT_TRUE(alive({"nothing", "codex app-server"}));
    EXPECT_FALSE(alive({"Codex app-server"})) << "case-sensitive";
    EXPECT_EQ(runner->runs().front().executable, "/bin/ps");
    EXPECT_EQ(runner->runs().front().timeout, 5.0);
}

TEST(ProcessCheck, RealPsFindsARunningProcessByItsArguments) {
    if (access("/bin/ps", X_OK) != 0) GTEST_SKIP() << "no /bin/ps";
    std::string marker = "tarnwick-marker-" + std::to_string(getpid());
    pid_t child = fork();
    if (child == 0) {
        execl("/bin/sleep", marker.c_str(), "30", static_cast<char*>(nullptr));  // the marker as argv[0]
        _exit(127);
    }
    ASSERT_GT(child, 0);
    auto alive = ApplicationUninstallService::liveProcessAliveChecker();
    bool found = false;
    for (int i = 0; i < 100 && !found; ++i) {
        found = alive({marker});
        if (!found) usleep(20000);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(found);
    EXPECT_FALSE(alive({marker + "-absent"}));
}

}  // namespace
}  // namespace tarnwick
