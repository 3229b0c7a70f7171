// Names as users type them: each lookup's exact forms first, then the loose ones, and the
// candidates listed when a name is ambiguous.
#include "cli/TargetLookup.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

AppInfo app(const std::string& name, const std::string& displayName, bool detected = true) {
    AppInfo info;
    info.name = name;
    info.displayName = displayName;
    info.isDetected = detected;
    return info;
}

LocalModel model(const std::string& name, const std::string& source = "Ollama") {
    return LocalModel{name, source, 1, "/models/" + name};
}

DockerContainer container(const std::string& name, const std::string& id) {
    return {id, name, "image", "Up"};
}

DockerImage image(const std::string& id, std::vector<std::string> tags) {
    return {"sha256:" + id, std::move(tags), "1MB", DockerImageUsage::unused, {}};
}

// The names found, or the error's message.
template <typename T, typename Name>
std::string outcome(const Lookup<T>& found, Name name) {
    if (auto* error = std::get_if<LookupError>(&found)) return "error: " + error->message;
    return name(std::get<T>(found));
}

TEST(TargetLookup, ApplicationsByEitherNameInAnyCase) {
    const std::vector<AppInfo> apps = {app("Claude Code", "Claude Code (CLI)"), app("Hermes", "Hermes"),
                                       app("Gemini", "Gemini", false)};
    auto names = [](const std::vector<AppInfo>& found) {
        std::string joined;
        for (const auto& a : found) joined += (joined.empty() ? "" : ",") + a.name;
        return joined;
    };
    const struct {
        std::vector<std::string> asked;
        std::string expected;
    } cases[] = {
        {{"Claude Code"}, "Claude Code"},
        {{"claude code (cli)"}, "Claude Code"},
        {{"HERMES", "claude code"}, "Hermes,Claude Code"},
        {{"hermes", "Hermes"}, "Hermes"},
        {{"gemini"}, "error: 'gemini' is not a detected application; 'tarnwick app list' lists them"},
        {{"Claude"}, "error: 'Claude' is not a detected application; did you mean 'Claude Code'?"},
    };
    for (const auto& c : cases) EXPECT_EQ(outcome(findApps(apps, c.asked), names), c.expected) << c.asked[0];
}

// The names users call tools by: a command, the npm package, the catalogue name as one word.
TEST(TargetLookup, ApplicationsByTheNamesUsersSay) {
    AppInfo code = app("Claude Code", "Claude Code (CLI)");
    code.commandNames = {"claude"};
    code.npmPackage = "@anthropic-ai/claude-code";
    AppInfo desktop = app("Claude", "Claude");
    desktop.commandNames = {"Claude"};
    AppInfo codex = app("Codex", "Codex CLI");
    codex.commandNames = {"codex"};
    codex.npmPackage = "@openai/codex";
    AppInfo llm = app("LLM", "LLM (Simon Willison)");
    llm.commandNames = {"llm"};
    AppInfo hidden = app("OpenCode", "OpenCode", false);
    hidden.commandNames = {"opencode"};
    const std::vector<AppInfo> apps = {code, desktop, codex, llm, hidden};
    auto names = [](const std::vector<AppInfo>& found) { return found.front().name; };
    const struct {
        std::string asked, expected;
    } cases[] = {
        {"claude", "Claude Code"},  // the command, before the desktop app's name in another case
        {"Claude", "Claude"},
        {"CLAUDE CODE", "Claude Code"},
        {"claude-code", "Claude Code"},
        {"@anthropic-ai/claude-code", "Claude Code"},
        {"codex", "Codex"},
        {"@OpenAI/Codex", "Codex"},
        {"llm", "LLM"},
        {"opencode", "error: 'opencode' is not a detected application; 'tarnwick app list' lists them"},
        {"claud",
         "error: 'claud' is not a detected application; did you mean 'claude', 'Claude', 'Claude Code'?"},
    };
    for (const auto& c : cases) EXPECT_EQ(outcome(findApps(apps, {c.asked}), names), c.expected) << c.asked;
    auto same = findApps({code, desktop}, {"claude", "Claude Code"});
    ASSERT_TRUE(std::holds_alternative<std::vector<AppInfo>>(same));
    EXPECT_EQ(std::get<std::vector<AppInfo>>(same).size(), 1u) << "two names of one tool pick it once";
}

TEST(TargetLookup, ModelsByNamePathOrUntaggedOllamaName) {
    const std::vector<LocalModel> models = {model("llama3:latest"), model("llama3:8b"), model("qwen:7b"),
                                            model("org/repo", "HuggingFace / vLLM")};
    auto name = [](const LocalModel& m) { return m.name; };
    const struct {
        std::string asked, expected;
    } cases[] = {
        {"llama3:8b", "llama3:8b"},
        {"llama3", "llama3:latest"},
        {"/models/qwen:7b", "qwen:7b"},
        {"org/repo", "org/repo"},
        {"LLAMA3", "llama3:latest"},
        {"Llama3:8B", "llama3:8b"},
        {"qwen", "qwen:7b"},  // the one model it begins
        {"rep", "org/repo"},  // a hub name without its organisation
        {"llama", "error: 'llama' names more than one model: llama3:latest, llama3:8b"},
        {"lama3:8b", "error: no model named 'lama3:8b'; did you mean 'llama3:8b'?"},
        {"mistral", "error: no model named 'mistral'; 'tarnwick model list' lists them"},
    };
    for (const auto& c : cases) EXPECT_EQ(outcome(findModel(models, c.asked), name), c.expected) << c.asked;
    EXPECT_EQ(
        outcome(findModel({model("repo:latest", "LM Studio (GGUF)"), model("repo:q4", "LM Studio (GGUF)")},
                          "repo"),
                name),
        "error: 'repo' names more than one model: repo:latest, repo:q4")
        << "only an Ollama name means its :latest";
}

TEST(TargetLookup, ContainersByNameIDOrUniquePrefix) {
    const std::vector<DockerContainer> containers = {container("web", "abc123" + std::string(58, '0')),
                                                     container("db", "abd456" + std::string(58, '1')),
                                                     container("abc", "ffff" + std::string(60, '2'))};
    auto name = [](const DockerContainer& c) { return c.name; };
    const struct {
        std::string asked, expected;
    } cases[] = {
        {"web", "web"},
        {"abc123", "web"},
        {"abd", "db"},
        {"abc", "abc"},  // a name wins over an ID prefix
        {"ab", "error: 'ab' names more than one container: web (abc123000000), db (abd456111111)"},
        {"ffff" + std::string(60, '2'), "abc"},
        {"WEB", "web"},
        {"zzz", "error: no container named 'zzz'; 'tarnwick container list' lists them"},
        {"wbe", "error: no container named 'wbe'; did you mean 'web'?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcome(findContainer(containers, c.asked), name), c.expected) << c.asked;
}

TEST(TargetLookup, ImagesByIDTagPrefixOrUnambiguousRepository) {
    const std::string nginxID = "1111" + std::string(60, 'a'), oldNginxID = "2222" + std::string(60, 'b'),
                      appID = "3333" + std::string(60, 'c'), registryID = "4444" + std::string(60, 'd');
    const std::vector<DockerImage> images = {
        image(nginxID, {"nginx:latest"}), image(oldNginxID, {"nginx:1.25"}),
        image(appID, {"app:1.0", "app:latest"}), image(registryID, {"localhost:5000/tool:2"})};
    auto id = [](const DockerImage& i) { return i.shortID(); };
    const struct {
        std::string asked, expected;
    } cases[] = {
        {"nginx:1.25", "2222bbbbbbbb"},
        {"sha256:" + appID, "3333cccccccc"},
        {appID, "3333cccccccc"},
        {"3333", "3333cccccccc"},
        {"sha256:44", "4444dddddddd"},
        {"app", "3333cccccccc"},  // both tags are the one image
        {"localhost:5000/tool", "4444dddddddd"},
        {"nginx", "1111aaaaaaaa"},  // :latest assumed, as docker assumes it
        {"NGINX:1.25", "2222bbbbbbbb"},
        {"sha256:", "error: no image named 'sha256:'; 'tarnwick image list' lists them"},
        {"tool", "error: no image named 'tool'; 'tarnwick image list' lists them"},
    };
    for (const auto& c : cases) EXPECT_EQ(outcome(findImage(images, c.asked), id), c.expected) << c.asked;
}

TEST(TargetLookup, RepositoryOfATag) {
    const struct {
        std::string tag, repository;
    } cases[] = {{"nginx:latest", "nginx"},
                 {"localhost:5000/app:1", "localhost:5000/app"},
                 {"localhost:5000/app", "localhost:5000/app"},
                 {"plain", "plain"}};
    for (const auto& c : cases) EXPECT_EQ(imageRepository(c.tag), c.repository) << c.tag;
}

}  // namespace
}  // namespace tarnwick
