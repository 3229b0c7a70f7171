#include <gtest/gtest.h>

#include <unistd.h>

#include "process/ShellCommandRunner.h"
#include "support/FakeDockerEngine.h"
#include "support/ScratchHome.h"

namespace tarnwick {
namespace {

CommandResult runTarnwick(const std::string& home, std::vector<std::string> arguments) {
    auto environment = ShellCommandRunner::defaultEnvironment();
    environment["HOME"] = home;
    return ShellCommandRunner(environment).run(TARNWICK_CLI_PATH, arguments, 60);
}

TEST(ScanCommand, ReportsInstalledToolAndResidualData) {
    testing::ScratchDirectory home("home");
    testing::makeDirectories(home / ".claude");
    testing::writeFile(home / ".local/bin/claude", "#!/bin/sh\n", 0755);
    testing::makeDirectories(home / ".ollama");
    auto result = runTarnwick(home.path(), {"scan"});
    ASSERT_EQ(result.exitCode, 0) << result.diagnostic();
    const auto& out = result.stdoutText;
    EXPECT_NE(out.find("] Found software: Claude Code (CLI) (Terminal / CLI Tool)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("] Found remaining configuration/data for Ollama; no installation executable was detected.\n"),
              std::string::npos);
    EXPECT_NE(out.find("] Scan completed: "), std::string::npos);
    EXPECT_NE(out.find("Claude Code (CLI) - Installed"), std::string::npos);
    EXPECT_NE(out.find("Ollama - Data remains"), std::string::npos);
}

TEST(ScanCommand, ListsModelsWithTheirSizes) {
    testing::ScratchDirectory home("home");
    testing::writeFile(home / ".ollama/models/manifests/registry.ollama.ai/library/llama3/latest",
                       R"({"config":{"size":1000000},"layers":[{"size":3450000000}]})");
    auto result = runTarnwick(home.path(), {"scan"});
    EXPECT_NE(result.stdoutText.find("] Scanning Ollama models...\n"), std::string::npos);
    EXPECT_NE(result.stdoutText.find("llama3:latest [Ollama] 3.45 GB"), std::string::npos) << result.stdoutText;
    EXPECT_NE(result.stdoutText.find("Scan completed: 1 applications, 1 models,"), std::string::npos);
}

TEST(ScanCommand, ListsDockerInventoryThroughTheRealClient) {
    // The command line finds docker only at the fixed install locations.
    if (access("/usr/local/bin/docker", X_OK) != 0) GTEST_SKIP() << "no docker client at /usr/local/bin";
    testing::ScratchDirectory home("home");
    testing::FakeDockerEngine engine(home.path(), testing::fakeEngineState());
    ASSERT_TRUE(engine.started());
    auto environment = ShellCommandRunner::defaultEnvironment();
    environment["HOME"] = home.path();
    environment["DOCKER_HOST"] = engine.host();
    environment.erase("DOCKER_CONTEXT");
    auto result = ShellCommandRunner(environment).run(TARNWICK_CLI_PATH, {"scan"}, 60);
    const auto& out = result.stdoutText;
    EXPECT_NE(out.find("Scan completed: 0 applications, 0 models, 3 Docker containers, and 4 Docker images."),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Docker: Docker is available on connection 'DOCKER_HOST override'."), std::string::npos);
    EXPECT_NE(out.find("app:1.0, app:latest (aaaaaaaaaaaa) 72.8MB - inUse"), std::string::npos) << out;
    EXPECT_NE(out.find("Untagged image (cccccccccccc) 1.2MB - unused"), std::string::npos) << out;
}

TEST(ScanCommand, ScanIsTheDefaultCommand) {
    testing::ScratchDirectory home("home");
    auto result = runTarnwick(home.path(), {});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.stdoutText.find("] Scan completed: "), std::string::npos);
}

TEST(ScanCommand, HelpAndVersion) {
    testing::ScratchDirectory home("home");
    auto help = runTarnwick(home.path(), {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.stdoutText.find("scan"), std::string::npos);
    auto version = runTarnwick(home.path(), {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.stdoutText.rfind("tarnwick ", 0), 0u);
}

TEST(ScanCommand, UnknownCommandIsAUsageError) {
    testing::ScratchDirectory home("home");
    auto result = runTarnwick(home.path(), {"frobnicate"});
    EXPECT_NE(result.exitCode, 0);
}

}  // namespace
}  // namespace tarnwick
