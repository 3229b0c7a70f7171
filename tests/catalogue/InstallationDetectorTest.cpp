#include "catalogue/InstallationDetector.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <map>

#include "catalogue/ApplicationDetectionRegistry.h"
#include "platform/SystemRoot.h"
#include "platform/UserLocations.h"
#include "support/ScratchHome.h"

namespace tarnwick {
namespace {

using testing::ScratchDirectory;
using testing::writeFile;

// Expands "~" into a scratch home and roots absolute paths inside the same scratch directory.
struct ScratchExpander {
    std::string root;
    std::string operator()(const std::string& path) const {
        if (!path.empty() && path[0] == '~') return root + "/home" + path.substr(1);
        return root + path;
    }
};

TEST(InstallationDetector, DanglingLinkAtInstalledPathIsNotAnInstallation) {
    ScratchDirectory dir;
    ScratchExpander expand{dir.path()};
    auto rule = ApplicationDetectionRegistry::rule("Claude Code");
    testing::makeDirectories(expand("~/.local/bin"));
    ASSERT_EQ(symlink("/nonexistent/claude", expand("~/.local/bin/claude").c_str()), 0);
    EXPECT_EQ(InstallationDetector().presence(rule, expand), InstallationPresence::absent);
}

TEST(InstallationDetector, DanglingLinkAtResidualPathIsResidualDataAndListed) {
    ScratchDirectory dir;
    ScratchExpander expand{dir.path()};
    auto rule = ApplicationDetectionRegistry::rule("Claude Code");
    testing::makeDirectories(expand("~"));
    ASSERT_EQ(symlink("/nonexistent/target", expand("~/.claude").c_str()), 0);
    InstallationDetector detector;
    EXPECT_EQ(detector.presence(rule, expand), InstallationPresence::residualData);
    EXPECT_EQ(detector.existingPaths({expand("~/.claude")}), std::vector<std::string>{expand("~/.claude")});
}

// A cache folder that merely matches "~/Library/Caches/*claude*" is no trace of Claude: detection
// tests the pattern as a literal name.
TEST(InstallationDetector, ClaudeCachePatternIsALiteralNameToDetection) {
    ScratchDirectory dir;
    ScratchExpander expand{dir.path()};
    auto rule = ApplicationDetectionRegistry::rule("Claude");
    InstallationDetector detector;
    EXPECT_EQ(detector.presence(rule, expand), InstallationPresence::absent);

    testing::makeDirectories(expand("~/Library/Caches/com.anthropic.claude"));
    testing::makeDirectories(expand("~/Library/WebKit/com.anthropic.claude"));
    writeFile(expand("~/Library/Preferences/com.anthropic.claude.plist"));
    EXPECT_EQ(detector.presence(rule, expand), InstallationPresence::absent);

    testing::makeDirectories(expand("~/Library/Caches/*claude*"));
    EXPECT_EQ(detector.presence(rule, expand), InstallationPresence::residualData)
        << "an item with the pattern's literal name counts";
    testing::removeTree(expand("~/Library/Caches/*claude*"));

    testing::makeDirectories(expand("~/Library/Application Support/Claude"));
    EXPECT_EQ(detector.presence(rule, expand), InstallationPresence::residualData);

    testing::makeDirectories(expand("/Applications/Claude.app"));
    EXPECT_EQ(detector.presence(rule, expand), InstallationPresence::installed);
}

TEST(InstallationDetector, InstalledPatternCountsOnlyAMatchThatExists) {
    struct Row {
        const char* name;
        std::string created;  // under ~/Applications; "->" makes a link to the named target
        InstallationPresence expected;
    };
    const Row rows[] = {
        {"nothing", "", InstallationPresence::absent},
        {"another program's image", "Other-1.0.AppImage", InstallationPresence::absent},
        {"a versioned image", "LM-Studio-0.3.5-x64.AppImage", InstallationPresence::installed},
        {"a link to a deleted image", "LM-Studio-0.3.5-x64.AppImage->/nonexistent/image",
         InstallationPresence::absent},
    };
    auto rule = ApplicationDetectionRegistry::rule("LM Studio");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ScratchDirectory dir;
        ScratchExpander expand{dir.path()};
        std::string folder = expand("~/Applications");
        testing::makeDirectories(folder);
        auto arrow = row.created.find("->");
        if (arrow != std::string::npos) {
            ASSERT_EQ(symlink(row.created.substr(arrow + 2).c_str(),
                              (folder + "/" + row.created.substr(0, arrow)).c_str()),
                      0);
        } else if (!row.created.empty()) {
            writeFile(folder + "/" + row.created, "", 0755);
        }
        EXPECT_EQ(InstallationDetector().presence(rule, expand), row.expected);
    }
}

// Only the rule's own text is a pattern: a home whose name holds glob characters never reaches a
// sibling folder that the pattern would match.
TEST(InstallationDetector, GlobCharactersInTheHomeMatchOnlyThemselves) {
    auto rule = ApplicationDetectionRegistry::rule("LM Studio");
    for (std::string home : {"me?", "me*", "me[A]", "me{A,B}", "m[e]?"}) {
        SCOPED_TRACE(home);
        ScratchDirectory dir;
        writeFile(dir / "meA/Applications/LM-Studio-1.AppImage", "", 0755);
        auto expand = [&](const std::string& path) {
            return path[0] == '~' ? dir / home + path.substr(1) : dir / "root" + path;
        };
        EXPECT_EQ(InstallationDetector().presence(rule, expand), InstallationPresence::absent);
        writeFile(dir / home + "/Applications/LM-Studio-1.AppImage", "", 0755);
        EXPECT_EQ(InstallationDetector().presence(rule, expand), InstallationPresence::installed);
    }
}

TEST(InstallationDetector, ExpandedLocationsReplaceAPatternByItsMatches) {
    ScratchDirectory dir;
    writeFile(dir / "home/.claude.json.backup.2");
    writeFile(dir / "home/.claude.json.backup.1");
    writeFile(dir / "home/.claude.json");
    ScratchExpander expand{dir.path()};
    EXPECT_EQ(
        InstallationDetector::expandedLocations(
            {"~/.claude.json", "~/.claude.json.backup*", "~/missing", "~/missing*", "/usr/bin/x"}, expand),
        (std::vector<std::string>{dir / "home/.claude.json", dir / "home/.claude.json.backup.1",
                                  dir / "home/.claude.json.backup.2", dir / "home/missing",
                                  dir / "usr/bin/x"}))
        << "a plain path stays even when missing; an unmatched pattern gives nothing";
}

TEST(InstallationDetector, PathsAfterTheFirstExistingOneAreNotEvenExpanded) {
    std::vector<std::string> expanded;
    auto expand = [&](const std::string& path) {
        expanded.push_back(path);
        return path;
    };
    ApplicationDetectionRule rule{
        .name = "t", .installedPaths = {"/a", "/b*", "/c"}, .residualDataPaths = {"/r*"}};
    InstallationDetector detector([](const std::string& p) { return p == "/a"; },
                                  [](const std::string&) { return true; });
    EXPECT_EQ(detector.presence(rule, expand), InstallationPresence::installed);
    EXPECT_EQ(expanded, std::vector<std::string>{"/a"});
}

// The root is process-wide: every test that sets it puts it back.
struct RootGuard {
    ~RootGuard() { (void)setSystemRoot("/"); }
};

// The catalogue's Linux layouts, found through the real expander with a scratch home, scratch XDG
// folders, the default npm prefix and a scratch system root.
TEST(InstallationDetector, LinuxLayoutsAreFoundWhereTheirProgramsPutThem) {
    struct Row {
        const char* rule;
        std::string created;  // a catalogue-style location; a trailing "/" makes a folder
        InstallationPresence expected;
    };
    const Row rows[] = {
        {"Claude Code", "~/.local/share/claude/versions/1.0.0", InstallationPresence::residualData},
        {"Claude Code", "$NPM_PREFIX/bin/claude", InstallationPresence::installed},
        {"Claude Code", "$NPM_PREFIX/lib/node_modules/@anthropic-ai/claude-code/cli.js",
         InstallationPresence::installed},
        {"Claude Code", "~/.claude.json", InstallationPresence::residualData},
        {"Claude Code", "~/.claude.json.backup.1700000000", InstallationPresence::residualData},
        {"Claude Code", "$XDG_CACHE_HOME/claude-cli-nodejs/", InstallationPresence::residualData},
        {"Gemini", "$NPM_PREFIX/lib/node_modules/@google/gemini-cli/package.json",
         InstallationPresence::installed},
        {"Codex Tooling", "$NPM_PREFIX/bin/codex", InstallationPresence::installed},
        {"LLM CLI", "$XDG_CONFIG_HOME/io.datasette.llm/keys.json", InstallationPresence::residualData},
        {"LLM CLI", "$XDG_DATA_HOME/pipx/venvs/llm/bin/llm", InstallationPresence::installed},
        {"LLM CLI", "$XDG_DATA_HOME/uv/tools/llm/bin/llm", InstallationPresence::installed},
        {"OpenAI CLI / Python", "$XDG_DATA_HOME/pipx/venvs/openai/pyvenv.cfg",
         InstallationPresence::installed},
        {"vLLM", "$XDG_DATA_HOME/uv/tools/vllm/pyvenv.cfg", InstallationPresence::installed},
        {"OpenCode CLI", "~/.opencode/bin/opencode", InstallationPresence::installed},
        {"OpenCode CLI", "$XDG_DATA_HOME/opencode/auth.json", InstallationPresence::residualData},
        {"OpenCode CLI", "$XDG_STATE_HOME/opencode/", InstallationPresence::residualData},
        {"OpenCode CLI", "$XDG_CACHE_HOME/opencode/", InstallationPresence::residualData},
        {"OpenCode / VSCodium", "/usr/bin/codium", InstallationPresence::installed},
        {"OpenCode / VSCodium", "/usr/share/codium/codium", InstallationPresence::installed},
        {"OpenCode / VSCodium", "~/.var/app/com.vscodium.codium/", InstallationPresence::residualData},
        {"OpenCode / VSCodium", "$XDG_CONFIG_HOME/VSCodium/User/settings.json",
         InstallationPresence::residualData},
        {"LM Studio", "~/Applications/LM-Studio-0.3.5-x64.AppImage", InstallationPresence::installed},
        {"LM Studio", "~/.local/bin/lm-studio", InstallationPresence::installed},
        {"LM Studio", "~/Downloads/LM-Studio-0.3.5-2-x64.AppImage", InstallationPresence::installed},
        {"LM Studio", "~/.local/bin/LM-Studio-0.3.9-6-x64.AppImage", InstallationPresence::installed},
        {"LM Studio", "/opt/LM-Studio-0.2.31-x64.AppImage", InstallationPresence::installed},
        {"LM Studio", "~/Downloads/LM-Studio-notes.txt", InstallationPresence::absent},
        {"LM Studio", "~/.cache/lm-studio/", InstallationPresence::residualData},
        {"LM Studio", "$XDG_CONFIG_HOME/LM Studio/", InstallationPresence::residualData},
        {"Ollama", "/usr/bin/ollama", InstallationPresence::installed},
        {"Ollama", "/usr/local/lib/ollama/", InstallationPresence::residualData},
        {"Ollama", "/usr/lib/ollama/libggml-base.so", InstallationPresence::residualData},
        {"Ollama", "~/.local/lib/ollama/", InstallationPresence::residualData},
        {"Ollama", "/etc/systemd/system/ollama.service.d/override.conf", InstallationPresence::residualData},
        {"Ollama", "/usr/share/ollama/.ollama/models/", InstallationPresence::residualData},
        {"Ollama", "/etc/systemd/system/ollama.service", InstallationPresence::residualData},
        {"vLLM", "$XDG_CONFIG_HOME/vllm/usage_stats.json", InstallationPresence::residualData},
    };
    RootGuard guard;
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.rule) + ": " + row.created);
        ScratchDirectory dir;
        testing::makeDirectories(dir / "root");
        ASSERT_EQ(setSystemRoot(dir / "root"), std::nullopt);
        auto locations = UserLocations::fromEnvironment({{"XDG_CONFIG_HOME", dir / "cfg"},
                                                         {"XDG_DATA_HOME", dir / "data"},
                                                         {"XDG_CACHE_HOME", dir / "cache"},
                                                         {"XDG_STATE_HOME", dir / "state"}},
                                                        dir / "home");
        auto expand = [&](const std::string& path) { return expandLocation(path, locations); };
        InstallationDetector detector;
        for (const auto& rule : ApplicationDetectionRegistry::rules()) {
            EXPECT_EQ(detector.presence(rule, expand), InstallationPresence::absent) << rule.name;
        }
        std::string path = expand(row.created);
        if (path.back() == '/') {
            testing::makeDirectories(path);
        } else {
            writeFile(path, "", 0755);
        }
        EXPECT_EQ(detector.presence(ApplicationDetectionRegistry::rule(row.rule), expand), row.expected);
    }
}

// llm keeps its keys, logs and plugins wherever LLM_USER_PATH names, and only there when it is set.
TEST(InstallationDetector, LlmDataIsFoundWhereLlmUserPathPointsAndOnlyThere) {
    struct Row {
        const char* name;
        std::map<std::string, std::string> environment;
        const char* created;  // relative to the scratch folder
        InstallationPresence expected;
    };
    const Row rows[] = {
        {"variable set",
         {{"LLM_USER_PATH", "~/llm-data"}},
         "home/llm-data/logs.db",
         InstallationPresence::residualData},
        {"variable set, default unused",
         {{"LLM_USER_PATH", "~/llm-data"}},
         "cfg/io.datasette.llm/logs.db",
         InstallationPresence::absent},
        {"relative value ignored",
         {{"LLM_USER_PATH", "llm-data"}},
         "cfg/io.datasette.llm/keys.json",
         InstallationPresence::residualData},
        {"unset", {}, "cfg/io.datasette.llm/keys.json", InstallationPresence::residualData},
        {"outside the home, under the system root",
         {{"LLM_USER_PATH", "/srv/llm"}},
         "root/srv/llm/logs.db",
         InstallationPresence::residualData},
    };
    RootGuard guard;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ScratchDirectory dir;
        testing::makeDirectories(dir / "root");
        ASSERT_EQ(setSystemRoot(dir / "root"), std::nullopt);
        auto environment = row.environment;
        environment["XDG_CONFIG_HOME"] = dir / "cfg";
        auto locations = UserLocations::fromEnvironment(environment, dir / "home");
        auto expand = [&](const std::string& path) { return expandLocation(path, locations); };
        writeFile(dir / row.created, "x");
        EXPECT_EQ(InstallationDetector().presence(ApplicationDetectionRegistry::rule("LLM CLI"), expand),
                  row.expected);
    }
}

TEST(InstallationDetector, InstalledWinsAndStopsAtFirstExistingPath) {
    std::vector<std::string> asked;
    InstallationDetector detector(
        [&](const std::string& p) {
            asked.push_back(p);
            return p == "/b";
        },
        [&](const std::string& p) {
            asked.push_back("residual " + p);
            return true;
        });
    EXPECT_EQ(detector.presence(std::vector<std::string>{"/a", "/b", "/c"}, std::vector<std::string>{"/r"}),
              InstallationPresence::installed);
    EXPECT_EQ(asked, (std::vector<std::string>{"/a", "/b"}));
    EXPECT_EQ(detector.presence(std::vector<std::string>{}, std::vector<std::string>{}),
              InstallationPresence::absent);
}

TEST(InstallationDetector, ExistingPathsAreDeduplicatedAndSortedBytewise) {
    ScratchDirectory dir;
    writeFile(dir / "B");
    writeFile(dir / "a");
    testing::makeDirectories(dir / ".ollama");
    InstallationDetector detector;
    EXPECT_EQ(
        detector.existingPaths({dir / "a", dir / ".ollama", dir / "missing", dir / "B", dir / ".ollama"}),
        (std::vector<std::string>{dir / ".ollama", dir / "B", dir / "a"}));
    EXPECT_TRUE(detector.existingPaths({}).empty());
}

}  // namespace
}  // namespace tarnwick
