// Whole Linux installs, removed through the tarnwick executable under a scratch system root.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/CommandLineFixture.h"
#include "support/LockedFolder.h"

namespace tarnwick::testing {
namespace {

// Ollama's archive unpacked into /usr with its service enabled: every piece goes, the GPU
// libraries with the Shield on too.
TEST_F(CommandLineTest, OllamaArchiveInstallWithItsServiceGoesWhole) {
    writeFile(root + "/usr/bin/ollama", "#!/bin/sh\n", 0755);
    writeFile(root + "/usr/lib/ollama/libggml-base.so", std::string(200000, 'l'));
    writeFile(root + "/usr/lib/ollama/cuda_v12/libggml-cuda.so", std::string(300000, 'c'));
    writeFile(root + "/etc/systemd/system/ollama.service", "[Service]\nExecStart=/usr/bin/ollama serve\n");
    writeFile(root + "/etc/systemd/system/ollama.service.d/override.conf",
              "[Service]\nEnvironment=\"OLLAMA_HOST=0.0.0.0\"\n");
    makeDirectories(root + "/etc/systemd/system/default.target.wants");
    ASSERT_EQ(symlink("../ollama.service",
                      (root + "/etc/systemd/system/default.target.wants/ollama.service").c_str()),
              0);
    auto result = tarnwick({"uninstall", "Ollama", "--yes"});
    EXPECT_EQ(result.exitCode, 0) << result.stdoutText << result.stderrText;
    EXPECT_TRUE(contains(result.stdoutText, "COMPLETE\n")) << result.stdoutText;
    for (const char* gone : {"/usr/bin/ollama", "/usr/lib/ollama", "/etc/systemd/system/ollama.service",
                             "/etc/systemd/system/ollama.service.d",
                             "/etc/systemd/system/default.target.wants/ollama.service"}) {
        EXPECT_FALSE(exists(root + gone)) << gone;
    }
    EXPECT_EQ(status(scanJson(), "Ollama"), "notFound");
}

// A native Claude Code keeps its program in ~/.local/share/claude/versions: that goes with the
// Shield on, the login stays.
TEST_F(CommandLineTest, NativeClaudeCodeProgramGoesWithTheShieldOn) {
    if (ApplicationUninstallService::liveProcessAliveChecker()({{"claude"}, {}}).running) GTEST_SKIP();
    writeFile(home / ".local/share/claude/versions/2.0.1", std::string(500000, 'x'), 0755);
    makeDirectories(home / ".local/bin");
    ASSERT_EQ(
        symlink((home / ".local/share/claude/versions/2.0.1").c_str(), (home / ".local/bin/claude").c_str()),
        0);
    writeFile(home / ".claude/.credentials.json", "secret");
    auto result = tarnwick({"uninstall", "Claude Code", "--yes"});
    EXPECT_EQ(result.exitCode, 0) << result.stdoutText << result.stderrText;
    EXPECT_FALSE(exists(home / ".local/share/claude/versions/2.0.1")) << result.stdoutText;
    EXPECT_FALSE(exists(home / ".local/bin/claude"));
    EXPECT_TRUE(exists(home / ".claude/.credentials.json"));
}

// `pip install --user llm`: exactly the files its RECORD lists go, the rest of site-packages stays;
// a second package whose RECORD reaches outside is kept and the plan says why.
TEST_F(CommandLineTest, PipUserInstallLosesExactlyTheFilesItsRecordLists) {
    const std::string site = home / ".local/lib/python3.11/site-packages";
    writeFile(site + "/llm/__init__.py", "from .cli import cli\n");
    writeFile(home / ".local/bin/llm", "#!/usr/bin/python3\n", 0755);
    writeFile(site + "/llm-0.13.dist-info/RECORD",
              "llm/__init__.py,sha256=QPWtj5wDRTINDxVUL7XPqG3HoxHNvYOg08EnuSZB2Hc,21\r\n"
              "../../../bin/llm,sha256=GL8GCaFP0ey6mhnaOgcgdmtgGjWZr7Fc8wi5Rs0Utls,19\r\n"
              "llm-0.13.dist-info/RECORD,,\r\n");
    writeFile(site + "/requests/__init__.py", "x");
    writeFile(site + "/openai/__init__.py", "x");
    writeFile(site + "/openai-1.50.0.dist-info/RECORD",
              "openai/__init__.py,,\r\n../../../../.ssh/id_ed25519,,\r\n");
    writeFile(home / ".ssh/id_ed25519", "key");
    writeFile(home / ".local/bin/openai", "#!/usr/bin/python3\n", 0755);
    auto planOnly = tarnwick({"uninstall", "OpenAI CLI / Python", "--shield", "off"});
    EXPECT_TRUE(contains(planOnly.stdoutText + planOnly.stderrText,
                         site + "/openai-1.50.0.dist-info: kept, the package's files are not known"))
        << planOnly.stdoutText << planOnly.stderrText;

    auto result = tarnwick({"uninstall", "LLM CLI", "--yes"});
    EXPECT_EQ(result.exitCode, 0) << result.stdoutText << result.stderrText;
    EXPECT_FALSE(exists(site + "/llm"));
    EXPECT_FALSE(exists(site + "/llm-0.13.dist-info"));
    EXPECT_FALSE(exists(home / ".local/bin/llm"));
    EXPECT_TRUE(exists(site + "/requests/__init__.py"));
    EXPECT_TRUE(exists(site + "/openai/__init__.py"));
    EXPECT_TRUE(exists(home / ".ssh/id_ed25519"));
}

// Claude Code installed with `npm install -g` under nvm, Volta, pnpm and Bun in the home and into a
// system npm's /usr prefix: each is seen, and each copy goes with its command.
TEST_F(CommandLineTest, ClaudeCodeGoesFromEveryGlobalPackageFolder) {
    const std::string manifest =
        R"({"name":"@anthropic-ai/claude-code","version":"2.0.1","bin":{"claude":"cli.js"}})";
    auto npmInstall = [&](const std::string& prefix) {
        writeFile(prefix + "/lib/node_modules/@anthropic-ai/claude-code/package.json", manifest);
        writeFile(prefix + "/lib/node_modules/@anthropic-ai/claude-code/cli.js", "#!/usr/bin/env node\n",
                  0755);
        makeDirectories(prefix + "/bin");
        ASSERT_EQ(
            symlink("../lib/node_modules/@anthropic-ai/claude-code/cli.js", (prefix + "/bin/claude").c_str()),
            0);
    };
    const std::string nvm = home / ".nvm/versions/node/v20.11.0";
    npmInstall(nvm);
    writeFile(nvm + "/lib/node_modules/npm/package.json", R"({"name":"npm"})");
    npmInstall(root + "/usr");
    const std::string volta = home / ".volta";
    writeFile(
        volta +
            "/tools/image/packages/@anthropic-ai/claude-code/lib/node_modules/@anthropic-ai/claude-code/"
            "package.json",
        manifest);
    writeFile(volta + "/tools/user/packages/@anthropic-ai/claude-code.json", "{}");
    writeFile(volta + "/tools/user/bins/claude.json", "{}");
    writeFile(volta + "/bin/volta-shim", "", 0755);
    ASSERT_EQ(symlink("volta-shim", (volta + "/bin/claude").c_str()), 0);
    const std::string bun = home / ".bun";
    writeFile(bun + "/install/global/node_modules/@anthropic-ai/claude-code/cli.js", "", 0755);
    makeDirectories(bun + "/bin");
    ASSERT_EQ(symlink("../install/global/node_modules/@anthropic-ai/claude-code/cli.js",
                      (bun + "/bin/claude").c_str()),
              0);
    EXPECT_EQ(status(scanJson(), "Claude Code"), "installed");

    auto result = tarnwick({"uninstall", "Claude Code", "--yes"});
    EXPECT_EQ(result.exitCode, 0) << result.stdoutText << result.stderrText;
    for (const std::string& gone :
         {nvm + "/lib/node_modules/@anthropic-ai/claude-code", nvm + "/bin/claude",
          root + "/usr/lib/node_modules/@anthropic-ai/claude-code", root + "/usr/bin/claude",
          volta + "/tools/image/packages/@anthropic-ai/claude-code", volta + "/bin/claude",
          volta + "/tools/user/bins/claude.json",
          volta + "/tools/user/packages/@anthropic-ai/claude-code.json",
          bun + "/install/global/node_modules/@anthropic-ai/claude-code", bun + "/bin/claude"}) {
        EXPECT_FALSE(exists(gone)) << gone << "\n" << result.stdoutText;
    }
    EXPECT_TRUE(exists(nvm + "/lib/node_modules/npm/package.json"));
    EXPECT_TRUE(exists(volta + "/bin/volta-shim"));
    EXPECT_EQ(status(scanJson(), "Claude Code"), "notFound");
}

// System prefixes the user may not write, the configured one (/usr/local) and a system npm's
// (/usr): their copies stay and are reported as needing an administrator, npm is not run on them,
// and no file is tried one by one.
TEST_F(CommandLineTest, SystemPrefixCopiesAreLeftForAnAdministrator) {
    std::vector<std::string> packages;
    for (const char* prefix : {"/usr/local", "/usr"}) {
        const std::string package = root + prefix + "/lib/node_modules/@anthropic-ai/claude-code";
        for (int i = 0; i < 12; ++i) writeFile(package + "/file" + std::to_string(i) + ".js", "x");
        packages.push_back(package);
    }
    // The folder that holds the package is the one whose entries the removal would change.
    LockedFolder configured(root + "/usr/local/lib/node_modules/@anthropic-ai");
    LockedFolder system(root + "/usr/lib/node_modules/@anthropic-ai");
    if (!configured.locked() || !system.locked()) GTEST_SKIP() << "this file system cannot lock a folder";
    auto scan = tarnwick({"scan"});
    auto result = tarnwick({"uninstall", "Claude Code", "--yes"});
    EXPECT_TRUE(contains(result.stdoutText, "DATA REMAINS")) << result.stdoutText << result.stderrText;
    for (const auto& package : packages) {
        EXPECT_TRUE(contains(scan.stdoutText, package + " (needs administrator rights)")) << scan.stdoutText;
        EXPECT_TRUE(contains(result.stdoutText, package + " (needs administrator rights)"))
            << result.stdoutText;
        EXPECT_TRUE(exists(package + "/file0.js"));
    }
    EXPECT_FALSE(contains(result.stdoutText + result.stderrText, "Permission denied"))
        << result.stdoutText << result.stderrText;
    EXPECT_FALSE(exists(home / "npm-calls")) << "npm ran on a prefix it may not change";
}

// VSCodium from its .deb and from Flathub under a system root: the package's files stay, named
// with their package, and flatpak is not run on this machine; the plan says both before the run.
TEST_F(CommandLineTest, PackageManagedVSCodiumIsLeftToItsPackageManagers) {
    writeFile(root + "/usr/share/codium/codium", "#!/bin/sh\n", 0755);
    makeDirectories(root + "/usr/bin");
    ASSERT_EQ(symlink("../share/codium/codium", (root + "/usr/bin/codium").c_str()), 0);
    writeFile(
        root + "/var/lib/dpkg/info/codium.list",
        "/.\n/usr\n/usr/bin\n/usr/bin/codium\n/usr/share\n/usr/share/codium\n/usr/share/codium/codium\n");
    const std::string app = home / ".local/share/flatpak/app/com.vscodium.codium";
    writeFile(app + "/x86_64/stable/0a1b2c/metadata", "[Application]\nname=com.vscodium.codium\n");
    ASSERT_EQ(symlink("0a1b2c", (app + "/x86_64/stable/active").c_str()), 0);
    ASSERT_EQ(symlink("x86_64/stable", (app + "/current").c_str()), 0);
    writeFile(home / ".config/VSCodium/User/settings.json", "{}");
    EXPECT_EQ(status(scanJson(), "OpenCode / VSCodium"), "installed");

    auto planOnly = tarnwick({"uninstall", "OpenCode / VSCodium", "--shield", "off", "--dry-run"});
    const std::string owned = "owned by the package codium: remove it with apt";
    EXPECT_TRUE(contains(planOnly.stdoutText, root + "/usr/share/codium (" + owned + ")"))
        << planOnly.stdoutText;
    EXPECT_TRUE(contains(planOnly.stdoutText, "skipped 'flatpak uninstall --user -y com.vscodium.codium'"))
        << planOnly.stdoutText;

    auto result = tarnwick({"uninstall", "OpenCode / VSCodium", "--shield", "off", "--yes"});
    EXPECT_TRUE(contains(result.stdoutText, "DATA REMAINS")) << result.stdoutText << result.stderrText;
    EXPECT_TRUE(contains(result.stdoutText, root + "/usr/bin/codium (" + owned + ")")) << result.stdoutText;
    EXPECT_TRUE(exists(root + "/usr/share/codium/codium"));
    EXPECT_TRUE(exists(app + "/current"));
    EXPECT_FALSE(exists(home / ".config/VSCodium"));
}

}  // namespace
}  // namespace tarnwick::testing
