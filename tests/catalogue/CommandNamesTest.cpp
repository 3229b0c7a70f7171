// The commands users call the catalogued tools by, as lookups and completions take them.
#include "catalogue/CommandNames.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "catalogue/ApplicationCatalogue.h"

namespace tarnwick {
namespace {

TEST(CommandNames, EachToolAnswersToTheCommandUsersType) {
    const struct {
        const char* app;
        const char* command;
    } cases[] = {
        {"Claude Code", "claude"},
        {"Codex Tooling", "codex"},
        {"Gemini", "gemini"},
        {"LLM CLI", "llm"},
        {"OpenCode CLI", "opencode"},
        {"Ollama", "ollama"},
        {"OpenCode / VSCodium", "codium"},
    };
    const auto apps = ApplicationCatalogue::builtIn().appsList();
    for (const auto& c : cases) {
        auto app = std::find_if(apps.begin(), apps.end(), [&](const AppInfo& a) { return a.name == c.app; });
        ASSERT_NE(app, apps.end()) << c.app;
        EXPECT_NE(std::find(app->commandNames.begin(), app->commandNames.end(), c.command),
                  app->commandNames.end())
            << c.app << " lacks " << c.command;
    }
}

TEST(CommandNames, BinFoldersAndPlainProcessWordsOnly) {
    ApplicationDetectionRule rule;
    rule.installedPaths = {"~/.local/bin/tool", "$NPM_PREFIX/bin/tool", "~/.tool", "/opt/Tool.app",
                           "~/bin/x*"};
    rule.processNames = {"tool", "Tool Helper", "tool-agent", "runner.py", "exec-tool01"};
    EXPECT_EQ(commandNamesOf(rule), (std::vector<std::string>{"tool", "tool-agent"}));
}

}  // namespace
}  // namespace tarnwick
