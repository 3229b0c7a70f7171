// The JSON documents scripts read: each kind follows its published schema, which holds codes where
// the words shown to people may change; every command that changes things takes --json, --dry-run
// and --yes after its name.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "cli/CommandLine.h"
#include "cli/CommandLineFixture.h"
#include "cli/CommandTable.h"
#include "cli/TrashJson.h"
#include "support/FakeDockerEngine.h"
#include "support/JsonSchemaCheck.h"

namespace tarnwick::testing {
namespace {

using nlohmann::json;

std::set<std::string> schemaDocuments() {
    std::set<std::string> names;
    const std::string suffix = ".schema.json";
    for (const auto& entry : std::filesystem::directory_iterator(TARNWICK_SCHEMA_DIR)) {
        std::string name = entry.path().filename().string();
        if (name.size() > suffix.size() && name.ends_with(suffix))
            names.insert(name.substr(0, name.size() - suffix.size()));
    }
    names.erase("common");
    return names;
}

TEST_F(CommandLineTest, EveryDocumentKindFollowsItsPublishedSchema) {
    if (!checkAgainstSchema(R"({"document":"scan"})").checked) GTEST_SKIP() << "no python3-jsonschema";
    plant();
    // In this order: what one run moves to the Trash the next lists, restores or empties.
    const struct {
        std::vector<std::string> arguments;
        const char* document;
    } runs[] = {
        {{"scan", "--json"}, "scan"},
        {{"app", "list", "--json", "--all"}, "appList"},
        {{"model", "list", "--json"}, "modelList"},
        {{"container", "list", "--json"}, "containerList"},
        {{"image", "list", "--json"}, "imageList"},
        {{"reclaim", "--json"}, "reclaim"},
        {{"prune", "--unused-for", "1d", "--dry-run", "--json"}, "prune"},
        {{"pin", "list", "--json"}, "pinList"},
        {{"uninstall", "Hermes", "--dry-run", "--json"}, "plan"},
        {{"uninstall", "Hermes", "--trash", "--yes", "--json"}, "plan"},
        {{"trash", "list", "--json"}, "trashList"},
        {{"restore", "--dry-run", "--json"}, "preview"},
        {{"restore", "--json"}, "result"},
        {{"uninstall", "Claude Code", "--trash", "--shield", "off", "--yes", "--json"}, "plan"},
        {{"trash", "empty", "--yes", "--json"}, "plan"},
    };
    std::set<std::string> made;
    for (const auto& run : runs) {
        SCOPED_TRACE(run.arguments.front() + " " + run.arguments[1]);
        auto result = tarnwick(run.arguments);
        ASSERT_TRUE(isTarnwickDocument(result.stdoutText)) << result.stdoutText << result.stderrText;
        json document = json::parse(result.stdoutText);
        EXPECT_EQ(document["document"], run.document);
        EXPECT_EQ(document["schemaVersion"], 2);
        // runTarnwick checks it too; here the check is the point.
        EXPECT_EQ(checkAgainstSchema(result.stdoutText).faults, "");
        made.insert(run.document);
    }
    EXPECT_EQ(made, schemaDocuments()) << "each schema is met by a document the command makes";
}

// The Docker documents with something in them, from a stand-in engine through the real client.
TEST_F(CommandLineTest, DockerDocumentsFollowTheirSchemas) {
    auto client = FakeDockerEngine::realClient();
    if (!client) GTEST_SKIP() << "no docker client on this machine";
    if (!checkAgainstSchema(R"({"document":"scan"})").checked) GTEST_SKIP() << "no python3-jsonschema";
    makeDirectories(root + "/usr/local/bin");
    std::filesystem::create_symlink(*client, root + "/usr/local/bin/docker");
    FakeDockerEngine engine(home.path(), fakeEngineState());
    ASSERT_TRUE(engine.started());
    auto docker = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), {"--root", root});
        auto result = runTarnwick(
            TARNWICK_CLI_PATH,
            {std::move(arguments), home.path(), ChildTerminal::none, {{"DOCKER_HOST", engine.host()}}, {}});
        EXPECT_TRUE(isTarnwickDocument(result.stdoutText)) << result.stdoutText << result.stderrText;
        EXPECT_EQ(checkAgainstSchema(result.stdoutText).faults, "");
        return isTarnwickDocument(result.stdoutText) ? json::parse(result.stdoutText) : json();
    };
    json containers = docker({"container", "list", "--json"});
    EXPECT_EQ(containers["docker"]["state"], "running");
    ASSERT_FALSE(containers["containers"].empty());
    EXPECT_EQ(containers["containers"][0]["state"], "running");
    json images = docker({"image", "list", "--json"});
    ASSERT_FALSE(images["images"].empty());
    EXPECT_TRUE(images["images"][0]["sizeBytes"].is_number_integer());
    EXPECT_EQ(images["images"][0]["sizeExact"], false);
    json preview = docker({"container", "stop", "web", "--dry-run", "--json"});
    EXPECT_EQ(preview["document"], "preview");
    EXPECT_EQ(preview["action"], "stopContainer");
    ASSERT_EQ(preview["targets"].size(), 1U);
    json stopped = docker({"container", "stop", "web", "--json", "--yes"});
    EXPECT_EQ(stopped["document"], "result");
    EXPECT_EQ(stopped["action"], "stopContainer");
    json removal = docker({"image", "rm", "tool:2", "--dry-run", "--json"});
    EXPECT_EQ(removal["action"], "removeImage");
}

// A schema that let the words shown to people pass where codes belong would not pin anything.
TEST_F(CommandLineTest, DisplayTextWhereACodeBelongsFailsTheSchema) {
    if (!checkAgainstSchema(R"({"document":"scan"})").checked) GTEST_SKIP() << "no python3-jsonschema";
    plant();
    json scan = scanJson();
    ASSERT_FALSE(scan["applications"].empty());
    const struct {
        const char* name;
        std::function<void(json&)> change;
    } cases[] = {
        {"a status label", [](json& d) { d["applications"][0]["status"] = "Data remains"; }},
        {"a category label", [](json& d) { d["applications"][0]["category"] = "Desktop Application"; }},
        {"a store label", [](json& d) { d["models"][0]["store"] = "HuggingFace / vLLM"; }},
        {"a size as text", [](json& d) { d["applications"][0]["sizeBytes"] = "12 KB"; }},
        {"the first layout", [](json& d) { d["schemaVersion"] = 1; }},
    };
    EXPECT_EQ(checkAgainstSchema(scan.dump()).faults, "");
    for (const auto& c : cases) {
        json changed = scan;
        c.change(changed);
        EXPECT_NE(checkAgainstSchema(changed.dump()).faults, "") << c.name;
    }
}

// The journal keeps the local time, as the Trash's info files do; the document says UTC, with Z.
TEST(TrashJson, TheDateIsUtcWithItsZone) {
    const std::time_t moved = 1700000000;
    std::tm local{};
    localtime_r(&moved, &local);
    char date[32];
    ASSERT_GT(std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local), 0U);
    TrashOperation operation;
    operation.number = 1;
    operation.date = date;
    TrashOperation unreadable = operation;
    unreadable.number = 2;
    unreadable.date = "yesterday";
    json listed = json::parse(trashOperationsJson({operation, unreadable}));
    EXPECT_EQ(listed["trashOperations"][0]["date"], "2023-11-14T22:13:20Z");
    EXPECT_TRUE(listed["trashOperations"][1]["date"].is_null()) << "a date that does not read is unknown";
    EXPECT_EQ(listed["document"], "trashList");
}

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> found;
    std::istringstream stream{std::string(text)};
    for (std::string word; stream >> word;) found.push_back(word);
    return found;
}

TEST(RunOptions, EveryCommandThatChangesThingsTakesJsonDryRunAndYesAfterItsName) {
    size_t checked = 0;
    for (const auto& row : commandTable()) {
        bool changes =
            row.destructive || row.command == Command::restore || row.command == Command::containerStop;
        if (!changes) continue;
        SCOPED_TRACE(std::string(row.name));
        std::vector<std::string> arguments{"tarnwick"};
        auto name = words(row.name);
        arguments.insert(arguments.end(), name.begin(), name.end());
        if (row.operand == Operand::names || row.operand == Operand::target) arguments.emplace_back("x");
        arguments.insert(arguments.end(), {"--json", "--dry-run", "--yes"});
        std::vector<const char*> argv;
        for (const auto& word : arguments) argv.push_back(word.c_str());
        auto parsed = parseCommandLine(static_cast<int>(argv.size()), argv.data());
        ASSERT_TRUE(std::holds_alternative<CommandRequest>(parsed)) << "the parser refused it";
        const auto& request = std::get<CommandRequest>(parsed);
        EXPECT_EQ(request.command, row.command);
        EXPECT_TRUE(request.options.json && request.options.dryRun && request.options.yes);
        ++checked;
    }
    EXPECT_GE(checked, 9U);
}

}  // namespace
}  // namespace tarnwick::testing
