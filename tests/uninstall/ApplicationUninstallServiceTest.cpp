#include "uninstall/ApplicationUninstallService.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "catalogue/ApplicationDetectionRegistry.h"
#include "platform/Glob.h"
#include "platform/Text.h"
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
        return service(running ? RunningCheck{RunningProcess{4242, "codex app-server --stdio"}, std::nullopt}
                               : RunningCheck{});
    }
    ApplicationUninstallService service(RunningCheck answer) {
        return ApplicationUninstallService(
            std::make_shared<SafeDeletionEngine>(), InstallationDetector(),
            [this, answer](const ProcessMatch& match) {
                askedFor = match.names;
                askedWhere = match.locations;
                return answer;
            },
            runner);
    }
    static std::string same(const std::string& path) { return path; }

    testing::ScratchDirectory root{"uninstall"};
    std::vector<std::string> askedFor;
    std::vector<std::string> askedWhere;
    std::shared_ptr<testing::ScriptedRunner> runner = std::make_shared<testing::ScriptedRunner>();
};

TEST_F(ApplicationUninstallServiceTest, RunningToolIsRefusedAndNothingDeleted) {
    writeFile(at("~/.codex/auth.json"));
    auto result = service(true).uninstall(rule("Codex Tooling"), false, same);
    EXPECT_EQ(
        result.deletionReport.failures,
        std::vector<std::string>{"Codex Tooling is currently running (pid 4242: codex app-server --stdio). "
                                 "Quit Codex Tooling before removing it."});
    EXPECT_EQ(result.presence, InstallationPresence::installed);
    EXPECT_TRUE(result.remainingDataPaths.empty());
    EXPECT_TRUE(exists(at("~/.codex/auth.json")));
    EXPECT_EQ(askedFor, rule("Codex Tooling").processNames);
    for (const char* location : {"~/.local/bin/codex", "~/.codex"}) {
        EXPECT_NE(std::find(askedWhere.begin(), askedWhere.end(), at(location)), askedWhere.end())
            << location << ": what it runs from";
    }
}

TEST_F(ApplicationUninstallServiceTest, AnUnreadableProcessTableRefusesAndNothingIsDeleted) {
    writeFile(at("~/.codex/auth.json"));
    auto blind = service(RunningCheck{std::nullopt, "/proc: Permission denied"});
    auto result = blind.uninstall(rule("Codex Tooling"), false, same);
    EXPECT_EQ(
        result.deletionReport.failures,
        std::vector<std::string>{"Cannot tell whether Codex Tooling is running: /proc: Permission denied"});
    EXPECT_EQ(result.presence, InstallationPresence::installed);
    EXPECT_TRUE(exists(at("~/.codex/auth.json")));
    EXPECT_TRUE(runner->runs().empty()) << "nothing ran before the refusal";
    InodeLedger ledger;
    EXPECT_EQ(blind.plan(rule("Codex Tooling"), false, same, {}, ledger).refusal,
              "Cannot tell whether Codex Tooling is running: /proc: Permission denied");
}

TEST_F(ApplicationUninstallServiceTest, ShieldOnKeepsDataAndRemovesExecutables) {
    writeFile(at("~/.openai/api_key"));
    writeFile(at("~/.openai/config"));
    writeFile(at("~/.local/bin/openai"), "#!/bin/sh\n", 0755);
    auto result = service().uninstall(rule("OpenAI CLI / Python"), true, same);
    EXPECT_FALSE(exists(at("~/.local/bin/openai")));
    EXPECT_TRUE(exists(at("~/.openai/api_key")) && exists(at("~/.openai/config")));
    EXPECT_EQ(result.remainingDataPaths, std::vector<std::string>{at("~/.openai")}) << "one kept location";
    EXPECT_EQ(result.keptInside, (std::map<std::string, int>{{at("~/.openai"), 2}}));
    EXPECT_EQ(result.presence, InstallationPresence::residualData);
    EXPECT_TRUE(result.succeeded());
}

// "~/.claude.json" sorts between "~/.claude" and what lies inside it; what is inside still counts
// under the folder.
TEST_F(ApplicationUninstallServiceTest, KeptItemsCountUnderTheirFolderWhateverSortsBetween) {
    writeFile(at("~/.claude/.credentials.json"));
    writeFile(at("~/.claude/a/id_ed25519"));
    writeFile(at("~/.claude/b/.env"));
    writeFile(at("~/.claude.json"), "{}");
    auto result = service().uninstall(rule("Claude Code"), true, same);
    EXPECT_EQ(result.remainingDataPaths, (std::vector<std::string>{at("~/.claude"), at("~/.claude.json")}));
    EXPECT_EQ(result.keptInside, (std::map<std::string, int>{{at("~/.claude"), 3}}));
}

TEST_F(ApplicationUninstallServiceTest, ShieldOffRemovesEverything) {
    writeFile(at("~/.openai/api_key"));
    writeFile(at("~/.local/bin/openai"), "", 0755);
    auto result = service().uninstall(rule("OpenAI CLI / Python"), false, same);
    EXPECT_FALSE(exists(at("~/.openai")));
    EXPECT_EQ(result.presence, InstallationPresence::absent);
    EXPECT_TRUE(result.remainingDataPaths.empty());
    EXPECT_EQ(result.deletionReport.removed,
              (std::vector<std::string>{at("~/.openai"), at("~/.local/bin/openai")}));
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
    EXPECT_EQ(result.deletionReport.removed,
              (std::vector<std::string>{at("~/Library/Caches/com.anthropic.claude-a"),
                                        at("~/Library/Caches/com.anthropic.claude-b")}));
    EXPECT_TRUE(result.deletionReport.failures.empty());
    EXPECT_TRUE(exists(at("~/Library/Caches/unrelated")));
}

TEST_F(ApplicationUninstallServiceTest, ExpandWildcardPath) {
    writeFile(at("/g/b.txt"));
    writeFile(at("/g/a.txt"));
    writeFile(at("/g/.hidden.txt"));
    EXPECT_EQ(expandWildcardPath(at("/g/*.txt")), (std::vector<std::string>{at("/g/a.txt"), at("/g/b.txt")}));
    EXPECT_EQ(expandWildcardPath(at("/g/{b,a}.txt")),
              (std::vector<std::string>{at("/g/b.txt"), at("/g/a.txt")}));
    EXPECT_TRUE(expandWildcardPath(at("/g/*.none")).empty());
}

TEST_F(ApplicationUninstallServiceTest, RunningToolGetsNoPackageStep) {
    writeFile(at("~/.local/bin/claude"), "", 0755);
    auto result = service(true).uninstall(rule("Claude Code"), false, same);
    EXPECT_FALSE(result.succeeded());
    EXPECT_TRUE(runner->runs().empty()) << "npm ran for a tool that is running";
    EXPECT_TRUE(exists(at("~/.local/bin/claude")));
}

TEST_F(ApplicationUninstallServiceTest, PackageStepRunsFirstAndAMissingNpmIsOnlyANotice) {
    struct Case {
        const char* name;
        CommandResult npm;
        bool succeeds;
        size_t notices;
        std::optional<std::string> failure;
    };
    const Case cases[] = {
        {"npm removes the package", testing::ScriptedRunner::ok(""), true, 0, std::nullopt},
        {"npm is not installed",
         testing::ScriptedRunner::failed("env: 'npm': No such file or directory", 127), true, 1,
         std::nullopt},
        {"npm fails", testing::ScriptedRunner::failed("npm ERR! code EACCES"), false, 0,
         "npm ERR! code EACCES"},
        {"npm cannot start (no more processes)",
         CommandResult{"", "", -1, false, "Resource temporarily unavailable"}, false, 0,
         "could not start npm: Resource temporarily unavailable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        runner = std::make_shared<testing::ScriptedRunner>();
        runner->answer("uninstall", c.npm);
        writeFile(at("~/.local/bin/claude"), "", 0755);
        std::vector<std::string> lines;
        auto result = service().uninstall(
            rule("Claude Code"), false, same, [] { return false; },
            [&](const std::string& line) { lines.push_back(line); });
        ASSERT_EQ(runner->runs().size(), 1u);
        EXPECT_EQ(runner->runs()[0].executable, "/usr/bin/env");
        EXPECT_EQ(runner->runs()[0].arguments,
                  (std::vector<std::string>{"npm", "uninstall", "-g", "@anthropic-ai/claude-code"}));
        EXPECT_EQ(lines, std::vector<std::string>{"Running 'npm uninstall -g @anthropic-ai/claude-code'..."});
        EXPECT_EQ(result.succeeded(), c.succeeds);
        EXPECT_EQ(result.notices.size(), c.notices);
        EXPECT_EQ(result.packageFailure, c.failure);
        EXPECT_FALSE(exists(at("~/.local/bin/claude")));
    }
}

TEST_F(ApplicationUninstallServiceTest, SystemLocationsOnlyAnAdministratorMayRemoveAreRemainingData) {
    writeFile(at("/usr/bin/ollama"), "", 0755);
    writeFile(at("/usr/share/ollama/.ollama/models/blob"), "x");
    writeFile(at("~/.ollama/history"), "x");
    auto forUsOnly = [this](const std::string& path) { return path.rfind(at("/usr"), 0) != 0; };
    ApplicationUninstallService service(
        std::make_shared<SafeDeletionEngine>(), InstallationDetector(),
        [](const ProcessMatch&) { return RunningCheck{}; }, runner, forUsOnly);
    auto result = service.uninstall(rule("Ollama"), false, same);
    EXPECT_TRUE(result.deletionReport.failures.empty()) << joinStrings(result.deletionReport.failures, "\n");
    EXPECT_FALSE(exists(at("~/.ollama")));
    EXPECT_TRUE(exists(at("/usr/bin/ollama")));
    EXPECT_EQ(result.needsAdministrator,
              (std::vector<std::string>{at("/usr/bin/ollama"), at("/usr/share/ollama/.ollama"),
                                        at("/usr/share/ollama")}));
    EXPECT_EQ(result.remainingDataPaths,
              (std::vector<std::string>{at("/usr/bin/ollama"), at("/usr/share/ollama")}));
    EXPECT_EQ(result.presence, InstallationPresence::residualData) << "data remains, not an error";
    EXPECT_TRUE(result.succeeded());
}

// npm's prefix is /usr for a system npm: what lies under it is a system location too, left to an
// administrator, rather than a permission failure for every file.
TEST_F(ApplicationUninstallServiceTest, AVariableThatNamesASystemFolderIsASystemLocation) {
    // The test's scratch folders lie in its home; a system prefix must not.
    std::string prefix = "/tmp/tarnwick-system-prefix-XXXXXX";
    ASSERT_NE(mkdtemp(prefix.data()), nullptr);
    writeFile(prefix + "/lib/node_modules/tool/cli.js", "x");
    writeFile(prefix + "/bin/tool", "", 0755);
    ApplicationDetectionRule npmTool{
        .name = "Tool",
        .installedPaths = {"$NPM_PREFIX/bin/tool"},
        .uninstallPaths = {"$NPM_PREFIX/bin/tool", "$NPM_PREFIX/lib/node_modules/tool"}};
    auto systemPrefix = [&](const std::string& path) {
        return path.rfind("$NPM_PREFIX", 0) == 0 ? prefix + path.substr(11) : path;
    };
    auto forUsOnly = [&](const std::string& path) { return path.rfind(prefix, 0) != 0; };
    ApplicationUninstallService service(
        std::make_shared<SafeDeletionEngine>(), InstallationDetector(),
        [](const ProcessMatch&) { return RunningCheck{}; }, runner, forUsOnly);
    auto result = service.uninstall(npmTool, false, systemPrefix);
    EXPECT_TRUE(result.deletionReport.failures.empty()) << joinStrings(result.deletionReport.failures, "\n");
    EXPECT_EQ(result.needsAdministrator,
              (std::vector<std::string>{prefix + "/bin/tool", prefix + "/lib/node_modules/tool"}));
    EXPECT_TRUE(exists(prefix + "/lib/node_modules/tool/cli.js"));
    testing::removeTree(prefix);
}

TEST_F(ApplicationUninstallServiceTest, AnAdministratorStopsTheServiceBeforeItsFilesGo) {
    if (geteuid() != 0) GTEST_SKIP() << "only a run as root stops a system service";
    auto underRoot = [this](const std::string& path) {
        return path.rfind(root.path(), 0) == 0 ? path : root.path() + path;
    };
    writeFile(at("/usr/bin/ollama"), "", 0755);
    runner->answer("disable", testing::ScriptedRunner::ok(""));
    auto withoutUnit = service().uninstall(rule("Ollama"), false, underRoot);
    EXPECT_TRUE(runner->runs().empty()) << "no unit, no systemctl";

    writeFile(root.path() + "/etc/systemd/system/ollama.service", "[Unit]\n");
    writeFile(at("/usr/bin/ollama"), "", 0755);
    auto result = service().uninstall(rule("Ollama"), false, underRoot);
    ASSERT_EQ(runner->runs().size(), 1u);
    EXPECT_EQ(runner->runs()[0].arguments,
              (std::vector<std::string>{"systemctl", "disable", "--now", "ollama"}));
    EXPECT_TRUE(result.succeeded()) << joinStrings(result.deletionReport.failures, "\n");
    EXPECT_FALSE(exists(at("/usr/bin/ollama")));
}

// Only the rule's own pattern is a pattern: glob characters in the home folder match themselves.
TEST_F(ApplicationUninstallServiceTest, GlobCharactersInTheHomeNeverReachASibling) {
    for (std::string home : {"me?", "me*", "me[A]", "me{A,B}", "me\\A", "m[e]?"}) {
        SCOPED_TRACE(home);
        std::string base =
            root.path() + "/" + std::to_string(askedFor.size()) + "-" + std::to_string(home.size());
        std::string ours = base + "/" + home, sibling = base + "/meA";
        for (const auto& folder : {ours, sibling}) {
            writeFile(folder + "/.local/bin/ollama", "", 0755);
            writeFile(folder + "/.ollama/id_ed25519", "key");
            writeFile(folder + "/Library/Caches/com.anthropic.claude/cache");
        }
        auto expand = [&](const std::string& path) {
            return path[0] == '~' ? ours + path.substr(1) : base + "/root" + path;
        };
        for (const char* name : {"Ollama", "Claude"}) {
            for (bool shield : {true, false}) {
                auto result = service().uninstall(ApplicationDetectionRegistry::rule(name), shield, expand);
                EXPECT_TRUE(result.deletionReport.failures.empty())
                    << joinStrings(result.deletionReport.failures, "\n");
            }
        }
        EXPECT_FALSE(exists(ours + "/.local/bin/ollama"));
        EXPECT_FALSE(exists(ours + "/Library/Caches/com.anthropic.claude"));
        EXPECT_TRUE(exists(sibling + "/.local/bin/ollama"));
        EXPECT_TRUE(exists(sibling + "/.ollama/id_ed25519"));
        EXPECT_TRUE(exists(sibling + "/Library/Caches/com.anthropic.claude/cache"));
        askedFor.push_back(home);
    }
}

}  // namespace
}  // namespace tarnwick

namespace tarnwick {
namespace {

using testing::exists;
using testing::writeFile;

// A program's own folders (Claude Code's versions, Ollama's GPU libraries, the service's unit
// files) go with the Shield on, as its executables do; only credentials inside stay. Data folders
// beside them keep their uncertain data.
TEST_F(ApplicationUninstallServiceTest, ShieldOnRemovesProgramFoldersAndKeepsOnlyTheirCredentials) {
    struct Row {
        const char* rule;
        std::string programFolder;  // the rule's location
        std::string programFile;
        std::string credential;  // inside the same program folder
        std::string dataBeside;  // uncertain data of a data folder of the rule
    };
    const Row rows[] = {
        {"Claude Code", "~/.local/share/claude/versions", "~/.local/share/claude/versions/2.0.1",
         "~/.local/share/claude/versions/id_ed25519", "~/.local/share/claude/notes.txt"},
        {"Ollama", "/usr/lib/ollama", "/usr/lib/ollama/cuda_v12/libggml-cuda.so",
         "/usr/lib/ollama/id_ed25519", "~/.ollama/history"},
        {"Ollama", "/usr/local/lib/ollama", "/usr/local/lib/ollama/libggml-base.so",
         "/usr/local/lib/ollama/id_ed25519", "/usr/share/ollama/.ollama/history"},
        {"Ollama", "~/.local/lib/ollama", "~/.local/lib/ollama/rocm/libggml-hip.so",
         "~/.local/lib/ollama/id_ed25519", "~/.ollama/history"},
        {"Ollama", "/etc/systemd/system/ollama.service.d",
         "/etc/systemd/system/ollama.service.d/override.conf",
         "/etc/systemd/system/ollama.service.d/id_ed25519", "~/.ollama/history"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.programFile);
        writeFile(at(row.programFile), std::string(4096, 'x'), 0755);
        writeFile(at(row.credential), "-----BEGIN OPENSSH PRIVATE KEY-----\n");
        writeFile(at(row.dataBeside), "x");
        InodeLedger ledger;
        auto plan = service().plan(rule(row.rule), true, same, {}, ledger);
        auto folder = std::find_if(plan.targets.begin(), plan.targets.end(), [&](const DeletionPlan& target) {
            return target.path == at(row.programFolder);
        });
        ASSERT_NE(folder, plan.targets.end());
        EXPECT_EQ(folder->report.preserved, std::vector<std::string>{at(row.credential)})
            << "a program file is no uncertain data";
        EXPECT_GE(folder->report.removedSize.apparent, 4096u) << "the program file is freed";
        auto result = service().uninstall(rule(row.rule), true, same);
        EXPECT_TRUE(result.succeeded()) << joinStrings(result.deletionReport.failures, "\n");
        EXPECT_FALSE(exists(at(row.programFile)));
        EXPECT_TRUE(exists(at(row.credential)));
        EXPECT_TRUE(exists(at(row.dataBeside)));
        testing::removeTree(root.path() + "/home");
        testing::removeTree(root.path() + "/usr");
        testing::removeTree(root.path() + "/etc");
    }
}

// Every way Ollama's Linux archive and install script lay it out, removed whole: the binary, its
// libraries, the service user's home, the unit with its drop-ins and the links that enable it.
TEST_F(ApplicationUninstallServiceTest, OllamaLinuxInstallsGoWhole) {
    struct Row {
        const char* name;
        std::vector<std::string> files;
    };
    const std::vector<std::string> serviceFiles = {
        "/etc/systemd/system/ollama.service", "/etc/systemd/system/ollama.service.d/override.conf",
        "/usr/share/ollama/.ollama/id_ed25519", "/usr/share/ollama/.bashrc"};
    const Row rows[] = {
        {"archive into /usr", {"/usr/bin/ollama", "/usr/lib/ollama/libggml-base.so"}},
        {"install script into /usr/local",
         {"/usr/local/bin/ollama", "/usr/local/lib/ollama/cuda_v12/libcublas.so"}},
        {"archive into ~/.local", {"~/.local/bin/ollama", "~/.local/lib/ollama/libggml-cpu.so"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (const auto& file : row.files) writeFile(at(file), "x", 0755);
        for (const auto& file : serviceFiles) writeFile(at(file), "x");
        for (const char* target : {"default.target", "multi-user.target"}) {
            std::string wants = at(std::string("/etc/systemd/system/") + target + ".wants");
            testing::makeDirectories(wants);
            ASSERT_EQ(symlink("../ollama.service", (wants + "/ollama.service").c_str()), 0);
        }
        auto result = service().uninstall(rule("Ollama"), false, same);
        EXPECT_TRUE(result.succeeded()) << joinStrings(result.deletionReport.failures, "\n");
        EXPECT_EQ(result.presence, InstallationPresence::absent);
        EXPECT_TRUE(result.remainingDataPaths.empty()) << joinStrings(result.remainingDataPaths, "\n");
        for (const auto& file : row.files) EXPECT_FALSE(exists(at(file))) << file;
        EXPECT_FALSE(exists(at("/usr/share/ollama")));
        EXPECT_FALSE(exists(at("/etc/systemd/system/ollama.service.d")));
        EXPECT_FALSE(exists(at("/etc/systemd/system/default.target.wants/ollama.service")));
        EXPECT_FALSE(exists(at("/etc/systemd/system/multi-user.target.wants/ollama.service")));
        EXPECT_TRUE(exists(at("/etc/systemd/system/default.target.wants"))) << "systemd's folder stays";
    }
}

// Libraries only an administrator may remove are remaining data, never a complete removal.
TEST_F(ApplicationUninstallServiceTest, OllamaLibrariesLeftForAnAdministratorAreRemainingData) {
    writeFile(at("~/.local/bin/ollama"), "", 0755);
    writeFile(at("/usr/lib/ollama/libggml-base.so"), "x");
    auto forUsOnly = [this](const std::string& path) { return path.rfind(at("/usr/lib"), 0) != 0; };
    ApplicationUninstallService service(
        std::make_shared<SafeDeletionEngine>(), InstallationDetector(),
        [](const ProcessMatch&) { return RunningCheck{}; }, runner, forUsOnly);
    auto result = service.uninstall(rule("Ollama"), true, same);
    EXPECT_FALSE(exists(at("~/.local/bin/ollama")));
    EXPECT_EQ(result.needsAdministrator, std::vector<std::string>{at("/usr/lib/ollama")});
    EXPECT_EQ(result.remainingDataPaths, std::vector<std::string>{at("/usr/lib/ollama")});
    EXPECT_EQ(result.presence, InstallationPresence::residualData);
}

}  // namespace
}  // namespace tarnwick
