#include <gtest/gtest.h>

#include "process/ShellCommandRunner.h"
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
