#include "catalogue/NpmGlobalRoots.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "platform/SystemRoot.h"
#include "support/ScratchHome.h"
#include "support/ScriptedRunner.h"

namespace tarnwick {
namespace {

using testing::makeDirectories;
using testing::ScratchDirectory;
using testing::ScriptedRunner;
using testing::writeFile;

struct RootGuard {
    ~RootGuard() { (void)setSystemRoot("/"); }
};

const char* kClaudeManifest =
    R"({"name":"@anthropic-ai/claude-code","version":"2.0.1","bin":{"claude":"cli.js"}})";

void link(const std::string& target, const std::string& at) {
    makeDirectories(at.substr(0, at.rfind('/')));
    ASSERT_EQ(symlink(target.c_str(), at.c_str()), 0) << at;
}

// An npm prefix holding Claude Code as `npm install -g` leaves it: the package and its command link.
void installIntoPrefix(const std::string& prefix) {
    const std::string package = prefix + "/lib/node_modules/@anthropic-ai/claude-code";
    writeFile(package + "/package.json", kClaudeManifest);
    writeFile(package + "/cli.js", "#!/usr/bin/env node\n", 0755);
    link("../lib/node_modules/@anthropic-ai/claude-code/cli.js", prefix + "/bin/claude");
}

// Each tool's global folder laid out as it writes it, under a scratch home and a scratch root.
TEST(NpmGlobalRoots, FindsEachToolsGlobalFolderWhereItKeepsIt) {
    ScratchDirectory dir;
    const std::string home = dir / "home", root = dir / "root";
    installIntoPrefix(home + "/.nvm/versions/node/v20.11.0");
    makeDirectories(home + "/.nvm/versions/node/v18.19.0/lib/node_modules");
    // A name glob would read as a pattern cannot be named exactly: left out.
    makeDirectories(home + "/.nvm/versions/node/v[1]/lib/node_modules");
    // A version folder without packages is no root.
    makeDirectories(home + "/.nvm/versions/node/v16.0.0/bin");
    installIntoPrefix(home + "/.local/share/fnm/node-versions/v22.1.0/installation");
    const std::string volta = home + "/.volta";
    writeFile(volta +
                  "/tools/image/packages/@anthropic-ai/claude-code/lib/node_modules/@anthropic-ai/"
                  "claude-code/package.json",
              kClaudeManifest);
    writeFile(volta + "/bin/volta-shim", "", 0755);
    link("volta-shim", volta + "/bin/claude");
    writeFile(volta + "/tools/user/packages/@anthropic-ai/claude-code.json", "{}");
    writeFile(volta + "/tools/user/bins/claude.json", "{}");
    const std::string pnpm = home + "/.local/share/pnpm";
    writeFile(pnpm +
                  "/global/5/node_modules/.pnpm/@anthropic-ai+claude-code@2.0.1/node_modules/@anthropic-ai/"
                  "claude-code/package.json",
              kClaudeManifest);
    link("../.pnpm/@anthropic-ai+claude-code@2.0.1/node_modules/@anthropic-ai/claude-code",
         pnpm + "/global/5/node_modules/@anthropic-ai/claude-code");
    writeFile(pnpm + "/claude", "#!/bin/sh\nexec node \"$basedir/global/5/node_modules/...\"\n", 0755);
    writeFile(home + "/.bun/install/global/node_modules/@anthropic-ai/claude-code/package.json",
              kClaudeManifest);
    link("../install/global/node_modules/@anthropic-ai/claude-code/cli.js", home + "/.bun/bin/claude");
    installIntoPrefix(root + "/usr");

    RootGuard guard;
    ASSERT_EQ(setSystemRoot(root), std::nullopt);
    auto runner = std::make_shared<ScriptedRunner>();
    runner->answer("prefix", ScriptedRunner::ok("/usr\n"));
    NpmGlobalRoots roots(UserLocations::fromEnvironment({}, home), NodeToolFolders::fromEnvironment({}, home),
                         runner);
    std::vector<NpmGlobalRoot> expected{
        {NpmRootKind::prefix, "~/.nvm/versions/node/v18.19.0", "~/.nvm/versions/node/v18.19.0/bin"},
        {NpmRootKind::prefix, "~/.nvm/versions/node/v20.11.0", "~/.nvm/versions/node/v20.11.0/bin"},
        {NpmRootKind::prefix, "~/.local/share/fnm/node-versions/v22.1.0/installation",
         "~/.local/share/fnm/node-versions/v22.1.0/installation/bin"},
        {NpmRootKind::volta, "~/.volta", "~/.volta/bin"},
        {NpmRootKind::pnpm, "~/.local/share/pnpm/global/5", "~/.local/share/pnpm"},
        {NpmRootKind::bun, "~/.bun", "~/.bun/bin"},
        {NpmRootKind::prefix, "/usr", "/usr/bin"},
    };
    EXPECT_EQ(roots.find(), expected);
    EXPECT_TRUE(runner->runs().empty()) << "npm was asked about this machine under a system root";
}

// Outside a system root the search path's npm says where its prefix is, once, offline.
TEST(NpmGlobalRoots, AsksTheSearchPathsNpmOnceOfflineAndTrustsOnlyOneAbsoluteFolder) {
    struct Row {
        const char* name;
        std::string answer;
        bool found;
    };
    ScratchDirectory dir;
    const std::string prefix = dir / "prefix";
    makeDirectories(prefix + "/lib/node_modules");
    writeFile(dir / "bin/npm", "#!/bin/sh\nexit 99\n", 0755);
    const std::vector<Row> rows{
        {"the prefix", prefix + "\n", true},
        {"a relative folder", "prefix\n", false},
        {"two lines", prefix + "\n/usr\n", false},
        {"a folder with ..", prefix + "/../prefix\n", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto runner = std::make_shared<ScriptedRunner>();
        runner->answer("prefix", ScriptedRunner::ok(row.answer));
        auto locations = UserLocations::fromEnvironment({{"PATH", dir / "bin"}}, dir / "home");
        NpmGlobalRoots roots(locations, NodeToolFolders::fromEnvironment({}, dir / "home"), runner);
        NpmGlobalRoot answered{NpmRootKind::prefix, prefix, prefix + "/bin"};
        for (int round = 0; round < 2; ++round) {
            auto found = roots.find();
            EXPECT_EQ(std::find(found.begin(), found.end(), answered) != found.end(), row.found);
        }
        auto runs = runner->runs();
        ASSERT_EQ(runs.size(), 1u);
        const auto& run = runs.front();
        EXPECT_EQ(run.executable, "/usr/bin/env");
        for (const char* setting : {"npm_config_offline=true", "npm_config_update_notifier=false"}) {
            EXPECT_NE(std::find(run.arguments.begin(), run.arguments.end(), setting), run.arguments.end());
        }
        std::vector<std::string> tail(run.arguments.end() - 3, run.arguments.end());
        EXPECT_EQ(tail, (std::vector<std::string>{dir / "bin/npm", "prefix", "-g"}));
        EXPECT_LE(run.timeout, NpmGlobalRoots::kNpmPrefixTimeout);
    }
}

TEST(NpmGlobalRoots, EachRootGetsTheRulesCommandsAndPackagesWithItsToolsRecords) {
    ApplicationDetectionRule rule{
        .name = "Tool",
        .installedPaths = {"~/.local/bin/tool", "$NPM_PREFIX/bin/tool",
                           "$NPM_PREFIX/lib/node_modules/@s/tool"},
        .uninstallPaths = {"$NPM_PREFIX/bin/tool", "$NPM_PREFIX/lib/node_modules/@s/tool", "~/.tool"},
        .programPaths = {"~/.tool/versions"},
    };
    std::vector<NpmGlobalRoot> roots{
        {NpmRootKind::prefix, "/usr", "/usr/bin"},
        {NpmRootKind::volta, "~/.volta", "~/.volta/bin"},
        {NpmRootKind::pnpm, "~/.local/share/pnpm/global/5", "~/.local/share/pnpm"},
        {NpmRootKind::bun, "~/.bun", "~/.bun/bin"},
    };
    auto spread = withNpmRoots(rule, roots);
    EXPECT_EQ(spread.installedPaths,
              (std::vector<std::string>{
                  "~/.local/bin/tool", "$NPM_PREFIX/bin/tool", "/usr/bin/tool", "~/.volta/bin/tool",
                  "~/.local/share/pnpm/tool", "~/.bun/bin/tool", "$NPM_PREFIX/lib/node_modules/@s/tool",
                  "/usr/lib/node_modules/@s/tool", "~/.volta/tools/image/packages/@s/tool",
                  "~/.local/share/pnpm/global/5/node_modules/@s/tool",
                  "~/.bun/install/global/node_modules/@s/tool"}));
    const std::vector<std::string> records{"~/.volta/tools/user/bins/tool.json",
                                           "~/.volta/tools/user/packages/@s/tool.json",
                                           "~/.local/share/pnpm/global/5/node_modules/.pnpm/@s+tool@*"};
    EXPECT_EQ(spread.uninstallPaths,
              (std::vector<std::string>{
                  "$NPM_PREFIX/bin/tool", "/usr/bin/tool", "~/.volta/bin/tool", records[0],
                  "~/.local/share/pnpm/tool", "~/.bun/bin/tool", "$NPM_PREFIX/lib/node_modules/@s/tool",
                  "/usr/lib/node_modules/@s/tool", "~/.volta/tools/image/packages/@s/tool", records[1],
                  "~/.local/share/pnpm/global/5/node_modules/@s/tool", records[2],
                  "~/.bun/install/global/node_modules/@s/tool", "~/.tool"}));
    std::vector<std::string> programs{"~/.tool/versions"};
    programs.insert(programs.end(), records.begin(), records.end());
    EXPECT_EQ(spread.programPaths, programs);
    EXPECT_EQ(withNpmRoots(rule, {}), rule);
    ApplicationDetectionRule named{.name = "Tool",
                                   .installedPaths = {"/usr/local/bin/tool", "$NPM_PREFIX/bin/tool"},
                                   .uninstallPaths = {"/usr/local/bin/tool", "$NPM_PREFIX/bin/tool"}};
    auto once = withNpmRoots(named, {{NpmRootKind::prefix, "/usr/local", "/usr/local/bin"}});
    EXPECT_EQ(once.uninstallPaths, named.uninstallPaths) << "a location the rule names is listed once";
}

}  // namespace
}  // namespace tarnwick
