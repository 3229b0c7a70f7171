#include "catalogue/ApplicationCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <thread>

#include "catalogue/AppCategory.h"
#include "catalogue/ApplicationDetectionRegistry.h"

namespace tarnwick {
namespace {

// Every text between a pair of double quotes, in order.
std::vector<std::string> quotedValues(const std::string& line) {
    std::vector<std::string> values;
    size_t open = line.find('"');
    while (open != std::string::npos) {
        size_t close = line.find('"', open + 1);
        if (close == std::string::npos) break;
        values.push_back(line.substr(open + 1, close - open - 1));
        open = line.find('"', close + 1);
    }
    return values;
}

struct ExpectedCatalogue {
    std::vector<ApplicationDetectionRule> rules;
    std::vector<std::vector<std::string>> displayRows;  // name, displayName, description, category, icon
};

// Reads the documented catalogue, kept beside this test as text typed independently of the code.
ExpectedCatalogue readExpectedCatalogue() {
    std::ifstream file(TARNWICK_EXPECTED_CATALOGUE);
    EXPECT_TRUE(file) << "missing " << TARNWICK_EXPECTED_CATALOGUE;
    ExpectedCatalogue expected;
    std::string line;
    bool inDisplayTable = false;
    while (std::getline(file, line)) {
        if (line.rfind("Display table:", 0) == 0) inDisplayTable = true;
        if (inDisplayTable) {
            if (line.rfind("| ", 0) != 0) continue;
            auto values = quotedValues(line);
            // | # | "name" | "display" | "description" | category | "icon" |
            auto category = line.find("| desktop |") != std::string::npos ? "desktop" : "terminal";
            expected.displayRows.push_back({values[0], values[1], values[2], category, values[3]});
            continue;
        }
        if (line.rfind("Rule ", 0) == 0) {
            expected.rules.push_back({.name = quotedValues(line).at(0)});
            continue;
        }
        if (expected.rules.empty() || line.rfind("- ", 0) != 0) continue;
        auto& rule = expected.rules.back();
        auto values = quotedValues(line);
        if (line.rfind("- installed paths:", 0) == 0) rule.installedPaths = values;
        if (line.rfind("- residual data paths:", 0) == 0) rule.residualDataPaths = values;
        if (line.rfind("- uninstall paths:", 0) == 0) rule.uninstallPaths = values;
        if (line.rfind("- credential paths:", 0) == 0) rule.credentialPaths = values;
        if (line.rfind("- process names:", 0) == 0) rule.processNames = values;
        // A text that differs by platform is given for macOS, then for Linux.
        if (line.rfind("- installed via:", 0) == 0) {
#ifdef __APPLE__
            rule.installedVia = values.at(0);
#else
            rule.installedVia = values.back();
#endif
        }
        if (line.rfind("- expanded in detection:", 0) == 0) rule.expandedInDetection = values;
        if (line.rfind("- program paths:", 0) == 0) rule.programPaths = values;
        if (line.rfind("- dist-info folders:", 0) == 0) rule.distInfoFolders = values;
        if (line.rfind("- flatpak:", 0) == 0) rule.flatpakId = values.at(0);
        if (line.rfind("- snap:", 0) == 0) rule.snapName = values.at(0);
    }
    return expected;
}

TEST(ApplicationCatalogue, RulesMatchTheDocumentedCatalogueEntryByEntry) {
    auto expected = readExpectedCatalogue();
    const auto& rules = ApplicationDetectionRegistry::rules();
    ASSERT_EQ(expected.rules.size(), ApplicationDetectionRegistry::kSize);
    ASSERT_EQ(rules.size(), expected.rules.size());
    for (size_t i = 0; i < rules.size(); ++i) {
        SCOPED_TRACE(expected.rules[i].name);
        EXPECT_EQ(rules[i].name, expected.rules[i].name);
        EXPECT_EQ(rules[i].installedPaths, expected.rules[i].installedPaths);
        EXPECT_EQ(rules[i].residualDataPaths, expected.rules[i].residualDataPaths);
        EXPECT_EQ(rules[i].uninstallPaths, expected.rules[i].uninstallPaths);
        EXPECT_EQ(rules[i].credentialPaths, expected.rules[i].credentialPaths);
        EXPECT_EQ(rules[i].processNames, expected.rules[i].processNames);
        EXPECT_EQ(rules[i].installedVia, expected.rules[i].installedVia);
        EXPECT_EQ(rules[i].expandedInDetection, expected.rules[i].expandedInDetection);
        EXPECT_EQ(rules[i].programPaths, expected.rules[i].programPaths);
        EXPECT_EQ(rules[i].distInfoFolders, expected.rules[i].distInfoFolders);
        EXPECT_EQ(rules[i].flatpakId, expected.rules[i].flatpakId);
        EXPECT_EQ(rules[i].snapName, expected.rules[i].snapName);
    }
}

TEST(ApplicationCatalogue, DisplayTableMatchesAndCarriesItsRulesPaths) {
    auto expected = readExpectedCatalogue();
    auto apps = ApplicationCatalogue::builtIn().appsList();
    ASSERT_EQ(expected.displayRows.size(), ApplicationDetectionRegistry::kSize);
    ASSERT_EQ(apps.size(), expected.displayRows.size());
    for (size_t i = 0; i < apps.size(); ++i) {
        const auto& row = expected.displayRows[i];
        const auto& app = apps[i];
        SCOPED_TRACE(row[0]);
        EXPECT_EQ(app.name, row[0]);
        EXPECT_EQ(app.displayName, row[1]);
        EXPECT_EQ(app.description, row[2]);
        EXPECT_EQ(app.category, row[3] == "desktop" ? AppCategory::desktop : AppCategory::terminal);
        EXPECT_EQ(app.iconName, row[4]);
        auto rule = ApplicationDetectionRegistry::rule(app.name);
        EXPECT_EQ(app.installedVia, rule.installedVia);
        EXPECT_EQ(app.detectPaths, rule.installedPaths);
        EXPECT_EQ(app.uninstallPaths, rule.uninstallPaths);
        EXPECT_EQ(app.credentialPaths, rule.credentialPaths);
        EXPECT_EQ(app.residualDataPaths, rule.residualDataPaths);
        EXPECT_FALSE(app.isDetected || app.hasResidualData || app.isSelected);
    }
    EXPECT_EQ(apps.front().name, "Ollama");
    EXPECT_EQ(apps[1].name, "VendorApp");
    EXPECT_EQ(apps.back().name, "LM Studio");
}

TEST(ApplicationCatalogue, NamesAreUniqueAndRuleLookupIsExact) {
    std::set<std::string> names;
    for (const auto& rule : ApplicationDetectionRegistry::rules()) names.insert(rule.name);
    EXPECT_EQ(names.size(), ApplicationDetectionRegistry::kSize);
    auto claudeCode = ApplicationDetectionRegistry::rule("Claude Code");
    EXPECT_EQ(claudeCode.installedVia, "npm global / manual install");
    EXPECT_EQ(claudeCode.processNames, std::vector<std::string>{"claude"});
}

TEST(ApplicationCatalogue, ScanResidualDataPaths) {
    auto openai = ApplicationDetectionRegistry::rule("OpenAI CLI / Python").scanResidualDataPaths();
    EXPECT_EQ(openai, (std::vector<std::string>{"~/.openai", "~/.openai"}));
    auto claude = ApplicationDetectionRegistry::rule("Claude").scanResidualDataPaths();
    EXPECT_EQ(claude,
              (std::vector<std::string>{"~/Library/Application Support/Claude", "$XDG_CONFIG_HOME/Claude",
                                        "~/Library/Application Support/Claude", "~/Library/Caches/*claude*",
                                        "~/Library/Preferences/*claude*.plist", "~/Library/WebKit/*claude*",
                                        "$XDG_CONFIG_HOME/Claude"}));
    auto ollama = ApplicationDetectionRegistry::rule("Ollama").scanResidualDataPaths();
    EXPECT_EQ(ollama,
              (std::vector<std::string>{
                  "~/.ollama", "~/Library/Application Support/Ollama", "/usr/share/ollama/.ollama",
                  "~/.ollama", "~/Library/Application Support/Ollama", "~/Library/Caches/com.github.ollama",
                  "~/Library/Preferences/com.github.ollama.plist", "/usr/local/lib/ollama", "/usr/lib/ollama",
                  "~/.local/lib/ollama", "/usr/share/ollama/.ollama", "/usr/share/ollama",
                  "/etc/systemd/system/default.target.wants/ollama.service",
                  "/etc/systemd/system/multi-user.target.wants/ollama.service",
                  "/etc/systemd/system/ollama.service.d", "/etc/systemd/system/ollama.service"}))
        << "the executables, /usr/bin/ollama among them, are installed paths and not listed";

    ApplicationDetectionRule allInstalled{.name = "x",
                                          .installedPaths = {"/a", "/b"},
                                          .residualDataPaths = {"/r"},
                                          .uninstallPaths = {"/a", "/b"}};
    EXPECT_EQ(allInstalled.scanResidualDataPaths(), std::vector<std::string>{"/r"});
    ApplicationDetectionRule noneInstalled{.name = "y", .uninstallPaths = {"/a", "/b"}};
    EXPECT_EQ(noneInstalled.scanResidualDataPaths(), (std::vector<std::string>{"/a", "/b"}));
}

// A misspelt placeholder would be taken as a relative path and never found.
TEST(ApplicationCatalogue, EveryPathStartsWithTheHomeTheRootOrAKnownPlaceholder) {
    const std::string placeholders[] = {"$XDG_CONFIG_HOME/", "$XDG_DATA_HOME/", "$XDG_CACHE_HOME/",
                                        "$XDG_STATE_HOME/",  "$NPM_PREFIX/",    "$LLM_USER_PATH/"};
    auto wellFormed = [&](const std::string& path) {
        if (path == "$LLM_USER_PATH") return true;
        if (path.rfind("~/", 0) == 0 || path.rfind("/", 0) == 0) return path.find("//") == std::string::npos;
        for (const auto& placeholder : placeholders) {
            if (path.rfind(placeholder, 0) == 0 && path.size() > placeholder.size()) return true;
        }
        return false;
    };
    for (const auto& rule : ApplicationDetectionRegistry::rules()) {
        SCOPED_TRACE(rule.name);
        for (const auto* list : {&rule.installedPaths, &rule.residualDataPaths, &rule.uninstallPaths,
                                 &rule.credentialPaths, &rule.programPaths, &rule.distInfoFolders}) {
            for (const auto& path : *list) EXPECT_TRUE(wellFormed(path)) << path;
        }
    }
}

// A credential outside everything the rule removes or reports would be named for nothing.
TEST(ApplicationCatalogue, EveryCredentialLiesInALocationOfItsRule) {
    auto within = [](const std::string& path, const std::string& folder) {
        return path == folder || path.rfind(folder + "/", 0) == 0;
    };
    for (const auto& rule : ApplicationDetectionRegistry::rules()) {
        SCOPED_TRACE(rule.name);
        for (const auto& credential : rule.credentialPaths) {
            bool covered = false;
            for (const auto* list : {&rule.residualDataPaths, &rule.uninstallPaths}) {
                for (const auto& location : *list) covered = covered || within(credential, location);
            }
            EXPECT_TRUE(covered) << credential;
        }
    }
}

// A location detection expands is one of the rule's own patterns, never a plain path or a stray text.
TEST(ApplicationCatalogue, EveryPatternDetectionExpandsIsAPatternOfItsRule) {
    for (const auto& rule : ApplicationDetectionRegistry::rules()) {
        SCOPED_TRACE(rule.name);
        for (const auto& pattern : rule.expandedInDetection) {
            EXPECT_NE(pattern.find('*'), std::string::npos) << pattern;
            bool listed = false;
            for (const auto* list : {&rule.installedPaths, &rule.residualDataPaths, &rule.uninstallPaths}) {
                listed = listed || std::find(list->begin(), list->end(), pattern) != list->end();
            }
            EXPECT_TRUE(listed) << pattern;
        }
    }
}

TEST(ApplicationCatalogue, CategoryRawValues) {
    EXPECT_EQ(rawValue(AppCategory::desktop), "Desktop Application");
    EXPECT_EQ(rawValue(AppCategory::terminal), "Terminal / CLI Tool");
}

TEST(ApplicationCatalogue, AppInfoIdentityIgnoresSelectionButEqualityDoesNot) {
    auto app = ApplicationCatalogue::builtIn().appsList().front();
    auto selected = app;
    selected.isSelected = true;
    EXPECT_NE(app, selected);
    EXPECT_EQ(app.id(), selected.id());
    EXPECT_NE(std::hash<AppInfo>{}(app), std::hash<AppInfo>{}(selected));
}

TEST(ApplicationCatalogue, FirstAccessFromManyThreadsSeesOneTable) {
    std::vector<std::thread> threads;
    std::vector<const void*> seen(8);
    for (size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&, i] { seen[i] = &ApplicationDetectionRegistry::rules(); });
    }
    for (auto& thread : threads) thread.join();
    for (auto* table : seen) EXPECT_EQ(table, seen.front());
}

// Flatpak and snapd remove what they installed: their folders prove an install and are never
// uninstall paths, which would delete them file by file.
TEST(ApplicationCatalogue, PackageManagerInstallsAreDetectedButNotDeletedFileByFile) {
    for (const auto& rule : ApplicationDetectionRegistry::rules()) {
        std::vector<std::string> managed;
        if (rule.flatpakId) managed = flatpakLocations(*rule.flatpakId);
        if (rule.snapName) {
            auto snap = snapLocations(*rule.snapName);
            managed.insert(managed.end(), snap.begin(), snap.end());
        }
        for (const auto& location : managed) {
            SCOPED_TRACE(rule.name + ": " + location);
            EXPECT_NE(std::find(rule.installedPaths.begin(), rule.installedPaths.end(), location),
                      rule.installedPaths.end());
            EXPECT_EQ(std::find(rule.uninstallPaths.begin(), rule.uninstallPaths.end(), location),
                      rule.uninstallPaths.end());
        }
    }
    EXPECT_EQ(flatpakLocations("com.vscodium.codium"),
              (std::vector<std::string>{"$XDG_DATA_HOME/flatpak/app/com.vscodium.codium/current",
                                        "/var/lib/flatpak/app/com.vscodium.codium/current"}));
}

}  // namespace
}  // namespace tarnwick
