#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "support/FakeDockerEngine.h"
#include "support/LockedFolder.h"
#include "support/ScratchHome.h"
#include "support/TarnwickChild.h"

namespace tarnwick::testing {
namespace {

// A scratch home and a scratch system root for one test.
struct ScanScratch {
    ScratchDirectory home{"home"};
    ScratchDirectory system{"system"};
    std::string root = system / "root";

    ScanScratch() { makeDirectories(root); }

    CommandResult run(std::vector<std::string> arguments,
                      std::map<std::string, std::string> environment = {}) {
        arguments.insert(arguments.end(), {"--root", root});
        return runTarnwick(
            TARNWICK_CLI_PATH,
            {std::move(arguments), home.path(), ChildTerminal::none, std::move(environment), {}});
    }
};

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(ScanCommand, ReportsInstalledToolAndResidualData) {
    ScanScratch scratch;
    makeDirectories(scratch.home / ".claude");
    writeFile(scratch.home / ".local/bin/claude", "#!/bin/sh\n", 0755);
    makeDirectories(scratch.home / ".ollama");
    auto result = scratch.run({"scan"});
    ASSERT_EQ(result.exitCode, 0) << result.diagnostic();
    const auto& out = result.stdoutText;
    const auto& console = result.stderrText;
    EXPECT_TRUE(contains(console, "] Found software: Claude Code (CLI) (Terminal / CLI Tool)\n")) << console;
    EXPECT_TRUE(contains(
        console,
        "] Found remaining configuration/data for Ollama; no installation executable was detected.\n"));
    EXPECT_TRUE(contains(console, "] Scan completed: "));
    EXPECT_FALSE(contains(out, "] Scan completed")) << "standard output holds the inventory alone: " << out;
    EXPECT_TRUE(contains(out, "\nClaude Code  Installed ")) << out;
    EXPECT_TRUE(contains(out, "\nOllama       Data remains ")) << out;
}

TEST(ScanCommand, ListsModelsWithTheirSizes) {
    ScanScratch scratch;
    writeFile(scratch.home / ".ollama/models/manifests/registry.ollama.ai/library/llama3/latest",
              R"({"config":{"size":1000000},"layers":[{"size":3450000000}]})");
    auto result = scratch.run({"scan"});
    EXPECT_TRUE(contains(result.stderrText, "] Scanning Ollama models...\n"));
    EXPECT_TRUE(contains(result.stdoutText, "\nllama3:latest  Ollama  3.45 GB")) << result.stdoutText;
    EXPECT_TRUE(contains(result.stderrText, "Scan completed: 1 application, 1 model,"));
}

TEST(ScanCommand, ListsDockerInventoryThroughTheRealClient) {
    auto client = FakeDockerEngine::realClient();
    if (!client) GTEST_SKIP() << "no docker client on this machine";
    ScanScratch scratch;
    // The command line finds docker only at the fixed install locations, which lie under the root.
    makeDirectories(scratch.root + "/usr/local/bin");
    std::filesystem::create_symlink(*client, scratch.root + "/usr/local/bin/docker");
    FakeDockerEngine engine(scratch.home.path(), fakeEngineState());
    ASSERT_TRUE(engine.started());
    auto result = scratch.run({"scan"}, {{"DOCKER_HOST", engine.host()}});
    const auto& out = result.stdoutText;
    EXPECT_TRUE(
        contains(result.stderrText,
                 "Scan completed: 0 applications, 0 models, 3 Docker containers, and 4 Docker images."))
        << result.stderrText;
    EXPECT_TRUE(contains(out, "\nDocker images (4 images):\n")) << out;
    EXPECT_TRUE(contains(out, "\nDocker containers (3 containers):\n")) << out;
    EXPECT_TRUE(contains(out, "\napp:1.0       aaaaaaaaaaaa  72.8 MB  in use")) << out;
    EXPECT_TRUE(contains(out, "\ncccccccccccc  cccccccccccc   1.2 MB  unused")) << out;
}

TEST(ScanCommand, ScanIsTheDefaultCommand) {
    ScanScratch scratch;
    auto result = scratch.run({});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(contains(result.stderrText, "] Scan completed: "));
}

TEST(ScanCommand, HelpAndVersion) {
    ScanScratch scratch;
    auto help = scratch.run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(contains(help.stdoutText, "scan"));
    EXPECT_TRUE(contains(help.stdoutText, "--root DIR")) << help.stdoutText;
    EXPECT_TRUE(contains(help.stdoutText, "mounted system image"));
    auto version = scratch.run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.stdoutText.rfind("tarnwick ", 0), 0u);
}

TEST(ScanCommand, UnknownCommandIsAUsageError) {
    ScanScratch scratch;
    auto result = scratch.run({"frobnicate"});
    EXPECT_NE(result.exitCode, 0);
}

// Names come from the disk: on a terminal they are shown escaped and never reach it raw; the JSON
// document keeps them exact.
TEST(ScanCommand, ControlCharactersInNamesAreShownEscaped) {
    ScanScratch scratch;
    const std::string ollamaModel = "red\x1b[31mmodel";
    const std::string ollamaTag = "lat\nest";
    writeFile(scratch.home /
                  (".ollama/models/manifests/registry.ollama.ai/library/" + ollamaModel + "/" + ollamaTag),
              R"({"config":{"size":1},"layers":[{"size":2}]})");
    makeDirectories(scratch.home / ".cache/huggingface/hub/models--evil\x1b]0;title\x07--repo\ttab");

    auto result = scratch.run({"scan"});
    ASSERT_EQ(result.exitCode, 0) << result.stderrText;
    const auto& out = result.stdoutText;
    EXPECT_TRUE(contains(out, "\nred\\x1b[31mmodel:lat\\nest  ")) << out;
    EXPECT_TRUE(contains(out, "\nevil\\x1b]0;title\\x07/repo\\ttab  ")) << out;
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << "a raw escape byte reached the output";
    EXPECT_EQ(out.find('\x07'), std::string::npos);
    EXPECT_EQ(result.stderrText.find('\x1b'), std::string::npos) << "nor the console lines";

    auto json = scratch.run({"scan", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.stderrText;
    auto inventory = nlohmann::json::parse(json.stdoutText);
    std::vector<std::string> names;
    for (const auto& model : inventory["models"]) names.push_back(model["name"]);
    EXPECT_EQ(names,
              (std::vector<std::string>{ollamaModel + ":" + ollamaTag, "evil\x1b]0;title\x07/repo\ttab"}));
}

TEST(ScanCommand, ControlCharactersInAResultAreShownEscaped) {
    ScanScratch scratch;
    std::string manifest =
        scratch.home / ".ollama/models/manifests/registry.ollama.ai/library/bad\x1b[2Jname/lat\nest";
    writeFile(manifest, R"({"config":{"size":1},"layers":[{"size":2}]})");
    writeFile(scratch.home / ".local/bin/ollama", "#!/bin/sh\nexit 0\n", 0755);

    auto result = scratch.run({"model", "delete", manifest, "--yes"});
    EXPECT_EQ(result.exitCode, 0) << result.stdoutText;
    EXPECT_FALSE(std::filesystem::exists(manifest));
    const auto& out = result.stdoutText;
    const auto& console = result.stderrText;
    EXPECT_TRUE(contains(console, "] Deleting local model: bad\\x1b[2Jname:lat\\nest (Ollama)\n")) << console;
    EXPECT_TRUE(contains(out, "\nModel Deleted\nRemoved bad\\x1b[2Jname:lat\\nest from Ollama.")) << out;
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
    EXPECT_EQ(console.find('\x1b'), std::string::npos);
}

// A system location outside the home that this user may not remove is marked in the text and in
// the JSON, so the user knows before choosing that an uninstall will leave it.
TEST(ScanCommand, MarksSystemLocationsThatNeedAdministratorRights) {
    ScanScratch scratch;
    writeFile(scratch.root + "/usr/bin/ollama", "#!/bin/sh\n", 0755);
    writeFile(scratch.root + "/usr/local/bin/ollama", "#!/bin/sh\n", 0755);  // writable: not marked
    LockedFolder locked(scratch.root + "/usr/bin");
    if (!locked.locked()) GTEST_SKIP() << "this file system cannot make a folder unwritable to root";
    auto text = scratch.run({"scan"});
    ASSERT_EQ(text.exitCode, 0) << text.diagnostic();
    EXPECT_TRUE(contains(text.stdoutText,
                         "\nOllama: " + scratch.root + "/usr/bin/ollama (needs administrator rights)\n"))
        << text.stdoutText;
    EXPECT_FALSE(contains(text.stdoutText, "/usr/local/bin/ollama (needs")) << text.stdoutText;

    auto json = scratch.run({"scan", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.stderrText;
    auto inventory = nlohmann::json::parse(json.stdoutText);
    bool seen = false;
    for (const auto& app : inventory["applications"]) {
        ASSERT_TRUE(app.contains("administratorPaths")) << app.dump();
        if (app["name"] != "Ollama") {
            EXPECT_TRUE(app["administratorPaths"].empty()) << app.dump();
            continue;
        }
        seen = true;
        EXPECT_EQ(app["administratorPaths"], nlohmann::json::array({scratch.root + "/usr/bin/ollama"}));
    }
    EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace tarnwick::testing
