#include "platform/UserLocations.h"

#include <gtest/gtest.h>

#include "platform/Environment.h"
#include "platform/HomeDirectory.h"
#include "platform/SystemRoot.h"
#include "support/ScratchHome.h"

namespace tarnwick {
namespace {

using Environment = std::map<std::string, std::string>;

// The root is process-wide: every test that sets it puts it back.
struct RootGuard {
    ~RootGuard() { (void)setSystemRoot("/"); }
};

#ifndef __APPLE__
TEST(UserLocations, XdgFoldersFollowTheVariablesAndTheirDefaults) {
    const std::string home = "/home/me";
    struct Row {
        const char* name;
        Environment environment;
        std::string config, data, cache, state;
    };
    const Row rows[] = {
        {"nothing set gives the defaults",
         {},
         home + "/.config",
         home + "/.local/share",
         home + "/.cache",
         home + "/.local/state"},
        {"absolute values are taken",
         {{"XDG_CONFIG_HOME", "/cfg"},
          {"XDG_DATA_HOME", "/data"},
          {"XDG_CACHE_HOME", "/var/cache/me"},
          {"XDG_STATE_HOME", "/st"}},
         "/cfg",
         "/data",
         "/var/cache/me",
         "/st"},
        {"empty values are ignored",
         {{"XDG_CONFIG_HOME", ""}, {"XDG_DATA_HOME", ""}, {"XDG_CACHE_HOME", ""}, {"XDG_STATE_HOME", ""}},
         home + "/.config",
         home + "/.local/share",
         home + "/.cache",
         home + "/.local/state"},
        {"relative values are ignored",
         {{"XDG_CONFIG_HOME", "cfg"},
          {"XDG_DATA_HOME", "./data"},
          {"XDG_CACHE_HOME", "~/.cache2"},
          {"XDG_STATE_HOME", "../st"}},
         home + "/.config",
         home + "/.local/share",
         home + "/.cache",
         home + "/.local/state"},
        {"a trailing slash is dropped",
         {{"XDG_CONFIG_HOME", "/cfg//"}, {"XDG_CACHE_HOME", "/"}},
         "/cfg",
         home + "/.local/share",
         "/",
         home + "/.local/state"},
        {"one variable leaves the others at their defaults",
         {{"XDG_DATA_HOME", "/d"}},
         home + "/.config",
         "/d",
         home + "/.cache",
         home + "/.local/state"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto locations = UserLocations::fromEnvironment(row.environment, home + "/");
        EXPECT_EQ(locations.home, home);
        EXPECT_EQ(locations.configHome, row.config);
        EXPECT_EQ(locations.dataHome, row.data);
        EXPECT_EQ(locations.cacheHome, row.cache);
        EXPECT_EQ(locations.stateHome, row.state);
    }
}
#else
TEST(UserLocations, MacFoldersAreTheLibraryOnesWhateverXdgSays) {
    auto locations = UserLocations::fromEnvironment({{"XDG_CONFIG_HOME", "/cfg"}}, "/Users/me");
    EXPECT_EQ(locations.configHome, "/Users/me/Library/Application Support");
    EXPECT_EQ(locations.dataHome, "/Users/me/Library/Application Support");
    EXPECT_EQ(locations.cacheHome, "/Users/me/Library/Caches");
    EXPECT_EQ(locations.stateHome, "/Users/me/Library/Application Support");
}
#endif

TEST(UserLocations, SearchPathKeepsAbsoluteFoldersOnceInOrder) {
    struct Row {
        const char* name;
        Environment environment;
        std::vector<std::string> expected;
    };
    const Row rows[] = {
        {"no PATH", {}, {}},
        {"empty PATH", {{"PATH", ""}}, {}},
        {"plain", {{"PATH", "/usr/local/bin:/usr/bin:/bin"}}, {"/usr/local/bin", "/usr/bin", "/bin"}},
        {"empty entries dropped", {{"PATH", ":/usr/bin::/bin:"}}, {"/usr/bin", "/bin"}},
        {"relative entries dropped", {{"PATH", ".:bin:/usr/bin:~/bin:../x"}}, {"/usr/bin"}},
        {"repeats kept once, at their first place", {{"PATH", "/a:/b:/a:/b/"}}, {"/a", "/b"}},
        {"trailing slashes dropped", {{"PATH", "/opt/tools/bin/:/"}}, {"/opt/tools/bin", "/"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(UserLocations::fromEnvironment(row.environment, "/home/me").executableSearchPath,
                  row.expected);
    }
}

TEST(UserLocations, NpmPrefixFromTheEnvironmentThenTheUserNpmrcThenTheDefault) {
    struct Row {
        const char* name;
        Environment environment;
        const char* npmrc;     // nullptr: no ~/.npmrc
        std::string expected;  // "~" stands for the home
    };
    const Row rows[] = {
        {"nothing configured", {}, nullptr, "/usr/local"},
        {"upper-case variable", {{"NPM_CONFIG_PREFIX", "/opt/npm"}}, "prefix=/ignored\n", "/opt/npm"},
        {"lower-case variable", {{"npm_config_prefix", "/opt/lower/"}}, nullptr, "/opt/lower"},
        {"upper case wins",
         {{"NPM_CONFIG_PREFIX", "/upper"}, {"npm_config_prefix", "/lower"}},
         nullptr,
         "/upper"},
        {"an empty or relative variable is no answer",
         {{"NPM_CONFIG_PREFIX", ""}, {"npm_config_prefix", "rel"}},
         "prefix=/from/npmrc\n",
         "/from/npmrc"},
        {"npmrc with spaces and other keys",
         {},
         "registry=https://example.invalid/\n  prefix = /opt/global  \n",
         "/opt/global"},
        {"npmrc comments are not settings",
         {},
         "# prefix=/commented\n; prefix=/also\nprefix=/real\n",
         "/real"},
        {"npmrc home folder", {}, "prefix=~/.npm-global\n", "~/.npm-global"},
        {"npmrc environment reference", {{"TOOLS", "/opt/tools"}}, "prefix=${TOOLS}/npm\n", "/opt/tools/npm"},
        {"npmrc unknown reference is skipped", {}, "prefix=/first\nprefix=${NOT_SET}/npm\n", "/first"},
        {"npmrc quoted value", {}, "prefix=\"/opt/quoted dir\"\n", "/opt/quoted dir"},
        {"npmrc last setting wins", {}, "prefix=/one\nprefix=/two\n", "/two"},
        {"npmrc relative value is no answer", {}, "prefix=relative\n", "/usr/local"},
        {"npmrc key must be exactly prefix", {}, "prefixes=/no\nmy-prefix=/no\n", "/usr/local"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        testing::ScratchDirectory home("npm-home");
        if (row.npmrc) testing::writeFile(home / ".npmrc", row.npmrc);
        std::string expected = row.expected[0] == '~' ? home.path() + row.expected.substr(1) : row.expected;
        EXPECT_EQ(UserLocations::fromEnvironment(row.environment, home.path()).npmPrefix, expected);
    }
}

TEST(UserLocations, HuggingFaceHubCacheFollowsTheHubLibrarysOrder) {
    const std::string home = "/home/me";
    struct Row {
        const char* name;
        Environment environment;
        std::string expected;
    };
    const Row rows[] = {
        {"nothing set", {}, home + "/.cache/huggingface/hub"},
        {"XDG cache moves HF_HOME", {{"XDG_CACHE_HOME", "/big/cache/"}}, "/big/cache/huggingface/hub"},
        {"HF_HOME before the XDG cache",
         {{"HF_HOME", "/data/hf"}, {"XDG_CACHE_HOME", "/big/cache"}},
         "/data/hf/hub"},
        {"HUGGINGFACE_HUB_CACHE before HF_HOME",
         {{"HUGGINGFACE_HUB_CACHE", "/old/hub"}, {"HF_HOME", "/data/hf"}},
         "/old/hub"},
        {"HF_HUB_CACHE before everything",
         {{"HF_HUB_CACHE", "/new/hub"}, {"HUGGINGFACE_HUB_CACHE", "/old/hub"}, {"HF_HOME", "/data/hf"}},
         "/new/hub"},
        {"a home-relative value", {{"HF_HOME", "~/hf"}}, home + "/hf/hub"},
        {"empty and relative values fall through",
         {{"HF_HUB_CACHE", ""},
          {"HUGGINGFACE_HUB_CACHE", "hub"},
          {"HF_HOME", "./hf"},
          {"XDG_CACHE_HOME", "c"}},
         home + "/.cache/huggingface/hub"},
        {"a cache at the root", {{"XDG_CACHE_HOME", "/"}}, "/huggingface/hub"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(UserLocations::fromEnvironment(row.environment, home).huggingFaceHubCache, row.expected);
    }
}

TEST(UserLocations, OllamaStoreAndHostAsOllamaReadsThem) {
    const std::string home = "/home/me";
    struct Row {
        const char* name;
        Environment environment;
        std::string models, host;
    };
    const Row rows[] = {
        {"nothing set", {}, home + "/.ollama/models", ""},
        {"store moved", {{"OLLAMA_MODELS", "/srv/models/"}}, "/srv/models", ""},
        {"spaces and quotes trimmed",
         {{"OLLAMA_MODELS", " \"/srv/models\" "}, {"OLLAMA_HOST", " 0.0.0.0:1 "}},
         "/srv/models",
         "0.0.0.0:1"},
        {"empty values are unset",
         {{"OLLAMA_MODELS", ""}, {"OLLAMA_HOST", "  "}},
         home + "/.ollama/models",
         ""},
        {"a relative store is not ours to guess",
         {{"OLLAMA_MODELS", "models"}},
         home + "/.ollama/models",
         ""},
        {"no tilde expansion", {{"OLLAMA_MODELS", "~/models"}}, home + "/.ollama/models", ""},
        {"a host alone",
         {{"OLLAMA_HOST", "http://gpu-box:11434"}},
         home + "/.ollama/models",
         "http://gpu-box:11434"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto locations = UserLocations::fromEnvironment(row.environment, home);
        EXPECT_EQ(locations.ollamaModels, row.models);
        EXPECT_EQ(locations.ollamaHost, row.host);
    }
}

TEST(UserLocations, ExpandLocationResolvesHomePlaceholdersAndTheSystemRoot) {
    RootGuard guard;
    testing::ScratchDirectory root("root");
    ASSERT_EQ(setSystemRoot(root.path()), std::nullopt);
    const std::string rooted = systemRoot();
    UserLocations locations;
    locations.home = "/home/me";
    locations.configHome = "/home/me/.config";
    locations.dataHome = "/home/me/.local/share";
    locations.cacheHome = "/cache";
    locations.stateHome = "/home/me/.local/state";
    locations.npmPrefix = "/usr/local";
    UserLocations inHome = locations;
    inHome.npmPrefix = "/home/me/.npm-global";

    struct Row {
        const char* name;
        std::string path;
        const UserLocations* locations;
        std::string expected;
    };
    const Row rows[] = {
        {"home", "~/.claude", &locations, "/home/me/.claude"},
        {"home alone", "~", &locations, "/home/me"},
        {"config", "$XDG_CONFIG_HOME/opencode", &locations, "/home/me/.config/opencode"},
        {"data", "$XDG_DATA_HOME/opencode/auth.json", &locations, "/home/me/.local/share/opencode/auth.json"},
        {"cache outside the home is not rooted", "$XDG_CACHE_HOME/vllm", &locations, "/cache/vllm"},
        {"state alone", "$XDG_STATE_HOME", &locations, "/home/me/.local/state"},
        {"system npm prefix under the root", "$NPM_PREFIX/bin/claude", &locations,
         rooted + "/usr/local/bin/claude"},
        {"npm prefix in the home", "$NPM_PREFIX/bin/claude", &inHome, "/home/me/.npm-global/bin/claude"},
        {"absolute under the root", "/usr/bin/ollama", &locations, rooted + "/usr/bin/ollama"},
        {"a longer name is no placeholder", "$XDG_CONFIG_HOMES/x", &locations, "$XDG_CONFIG_HOMES/x"},
        {"an unknown name is left alone", "$HOME/x", &locations, "$HOME/x"},
        {"relative", "relative/path", &locations, "relative/path"},
        {"empty", "", &locations, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(expandLocation(row.path, *row.locations), row.expected);
    }
}

TEST(UserLocations, PatternsAreOnlyTheRulesOwnText) {
    struct Row {
        const char* name;
        std::string rulePath, expanded, expected;
    };
    const Row rows[] = {
        {"home with glob characters", "~/Applications/LM-Studio*.AppImage",
         "/h/me*[1]/Applications/LM-Studio*.AppImage", "/h/me\\*\\[1\\]/Applications/LM-Studio*.AppImage"},
        {"placeholder", "$XDG_CONFIG_HOME/a*", "/c?g/a*", "/c\\?g/a*"},
        {"system root", "/usr/lib/x*", "/r{1}/usr/lib/x*", "/r\\{1\\}/usr/lib/x*"},
        {"expansion that does not end in the rule text is all literal", "~/x*", "/elsewhere/y*",
         "/elsewhere/y\\*"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(locationPattern(row.rulePath, row.expanded), row.expected);
    }
}

TEST(UserLocations, CurrentIsThisProcessWithTheScratchHome) {
    const auto& current = UserLocations::current();
    EXPECT_EQ(current, UserLocations::fromEnvironment(processEnvironment(), homeDirectory()));
    EXPECT_EQ(current.home, testing::scratchHome());
    EXPECT_EQ(&current, &UserLocations::current());
}

}  // namespace
}  // namespace tarnwick
