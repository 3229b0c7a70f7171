// Shell completions: the scan caches the names it found, and bash, zsh and fish offer them after
// the commands that take them, without running tarnwick.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "cli/CommandLineFixture.h"
#include "cli/InteractiveShell.h"
#include "process/ShellCommandRunner.h"
#include "support/ScratchHome.h"

namespace tarnwick::testing {
namespace {

std::optional<std::string> installed(const std::string& program) {
    for (const char* folder : {"/usr/bin/", "/bin/", "/usr/local/bin/"}) {
        if (access((folder + program).c_str(), X_OK) == 0) return folder + program;
    }
    return std::nullopt;
}

class CompletionTest : public CommandLineTest {
protected:
    void SetUp() override {
        CommandLineTest::SetUp();
        if (IsSkipped()) return;
        plant();
        writeFile(home / ".ollama/models/manifests/registry.ollama.ai/library/qwen/7b",
                  R"({"config":{"size":1},"layers":[{"size":2}]})");
        // Not completable: a name with an escape character is left out of the cache.
        writeFile(home / ".ollama/models/manifests/registry.ollama.ai/library/bad\x1b[2Jname/latest",
                  R"({"config":{"size":1},"layers":[{"size":2}]})");
        auto scan = tarnwick({"scan", "--quiet"});
        ASSERT_EQ(scan.exitCode, 0) << scan.stderrText;
    }
    std::string cache() const { return home / ".cache/tarnwick/names.tsv"; }
    std::string script(const char* name) const { return std::string(TARNWICK_COMPLETIONS_DIR) + "/" + name; }
    std::map<std::string, std::string> shellEnvironment() const {
        return {{"HOME", home.path()}, {"PATH", "/usr/bin:/bin"}, {"TERM", "dumb"}, {"LC_ALL", "C.UTF-8"}};
    }
};

TEST_F(CompletionTest, ScanCachesTheNamesItFound) {
    std::string text = fileText(cache());
    for (const char* line : {"app\tClaude Code\n", "app\tHermes\n", "app\tOllama\n", "model\tllama3:latest\n",
                             "model\tqwen:7b\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << " in " << text;
    }
    EXPECT_EQ(text.find("bad"), std::string::npos) << "a name with a control character is not offered";
    struct stat status {};
    ASSERT_EQ(stat(cache().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u) << "names of the user's things are the user's alone";

    // A scan that finds the same names leaves the file as it was; one with another mode is replaced.
    ASSERT_EQ(tarnwick({"scan", "--quiet"}).exitCode, 0);
    struct stat again {};
    ASSERT_EQ(stat(cache().c_str(), &again), 0);
    EXPECT_EQ(again.st_ino, status.st_ino);
    ASSERT_EQ(chmod(cache().c_str(), 0644), 0);
    ASSERT_EQ(tarnwick({"scan", "--quiet"}).exitCode, 0);
    ASSERT_EQ(stat(cache().c_str(), &again), 0);
    EXPECT_EQ(again.st_mode & 0777, 0600u);
    EXPECT_EQ(fileText(cache()), text);

    // After an uninstall the cache holds the rescan, and $XDG_CACHE_HOME is where it goes.
    std::string elsewhere = home / "xdg-cache";
    auto removed = tarnwickAsGiven({"uninstall", "hermes", "--shield", "off", "--yes", "--root", root});
    ASSERT_EQ(removed.exitCode, 0) << removed.stderrText;
    EXPECT_EQ(fileText(cache()).find("app\tHermes\n"), std::string::npos);
    auto moved = runTarnwick(
        TARNWICK_CLI_PATH,
        {{"scan", "--root", root}, home.path(), ChildTerminal::none, {{"XDG_CACHE_HOME", elsewhere}}, {}});
    ASSERT_EQ(moved.exitCode, 0);
    EXPECT_NE(fileText(elsewhere + "/tarnwick/names.tsv").find("model\tqwen:7b\n"), std::string::npos);
}

// The bash function as bash calls it, for the lines a user types: quoting, names with spaces and
// colons, commands, options and option values.
TEST_F(CompletionTest, BashCompletesWhatTheLineNeeds) {
    auto bash = installed("bash");
    if (!bash) GTEST_SKIP() << "no bash";
    const struct {
        const char* line;
        std::vector<std::string> offered;
    } cases[] = {
        {"tarnwick uninstall ", {"Claude\\ Code", "Hermes", "Ollama"}},
        {"tarnwick uninstall Cl", {"Claude\\ Code"}},
        {"tarnwick uninstall cl", {"Claude\\ Code"}},  // names match in any case
        {"tarnwick model delete LL", {"llama3:latest"}},
        {"tarnwick model list --sort ", {"size", "used", "name"}},
        {"tarnwick scan --format ", {"table", "json", "csv"}},
        {"tarnwick uninstall \"Cl", {"Claude Code"}},
        {"tarnwick uninstall 'Claude C", {"Claude Code"}},
        {"tarnwick uninstall Claude\\ C", {"Claude\\ Code"}},
        {"tarnwick model delete ", {"llama3:latest", "qwen:7b"}},
        // Bash replaces only what follows the colon.
        {"tarnwick model delete llama3:", {"latest"}},
        {"tarnwick --root /mnt model delete q", {"qwen:7b"}},
        {"tarnwick ",
         {"scan", "uninstall", "app", "model", "container", "image", "self-uninstall", "trash", "restore",
          "reclaim", "prune", "pin", "unpin"}},
        {"tarnwick prune --st", {"--store"}},
        {"tarnwick prune --store ", {"huggingface", "lmstudio", "ollama"}},
        {"tarnwick pin ", {"list"}},
        {"tarnwick trash ", {"list", "empty"}},
        {"tarnwick trash empty --o", {"--older-than"}},
        {"tarnwick model delete --tr", {"--trash"}},
        {"tarnwick reclaim ", {"clean"}},
        {"tarnwick reclaim clean hf-r", {"hf-revisions"}},
        {"tarnwick reclaim clean ollama-orphans --d", {"--dry-run"}},
        {"tarnwick model ", {"list", "delete"}},
        {"tarnwick image ", {"list", "rm"}},
        {"tarnwick uninstall --sh", {"--shield"}},
        {"tarnwick uninstall --shield ", {"on", "off"}},
        {"tarnwick app list --a", {"--all"}},
        {"tarnwick -V", {"-V"}},
        {"tarnwick container rm ", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::string program =
            "source \"$1\"; COMP_LINE=$2; COMP_POINT=${#COMP_LINE}; "
            "$(complete -p tarnwick | sed -E 's/.*-F ([^ ]+).*/\\1/') tarnwick; "
            "printf '%s\\n' \"${COMPREPLY[@]}\"";
        std::vector<std::string> arguments{
            "HOME=" + home.path(),   *bash, "--norc", "--noprofile", "-c", program, "bash",
            script("tarnwick.bash"), c.line};
        auto result = ShellCommandRunner().run("/usr/bin/env", arguments, 60);
        ASSERT_TRUE(result.succeeded()) << result.diagnostic();
        std::vector<std::string> offered;
        std::istringstream lines(result.stdoutText);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty()) offered.push_back(line);
        }
        std::sort(offered.begin(), offered.end());
        auto expected = c.offered;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(offered, expected);
    }
}

// TAB pressed in each real shell after "tarnwick uninstall " lists the scanned applications.
TEST_F(CompletionTest, TabInEachShellListsTheScannedNames) {
    std::ofstream(home / "bashrc") << "PS1='$ '\nsource " << script("tarnwick.bash") << "\n";
    std::ofstream(home / "inputrc") << "set show-all-if-ambiguous on\nset completion-query-items 0\n"
                                       "set page-completions off\n";
    const struct {
        const char* shell;
        std::vector<std::string> arguments;
        std::string setup;
    } shells[] = {
        {"bash", {"--noprofile", "--rcfile", home / "bashrc", "-i"}, ""},
        {"zsh",
         {"-f", "-i"},
         "fpath=(" TARNWICK_COMPLETIONS_DIR " $fpath); autoload -Uz compinit; compinit -u -D; "},
    };
    for (const auto& s : shells) {
        SCOPED_TRACE(s.shell);
        auto program = installed(s.shell);
        if (!program) {
            std::cout << "[ SKIPPED  ] " << s.shell << " is not installed\n";
            continue;
        }
        std::vector<std::string> arguments{*program};
        arguments.insert(arguments.end(), s.arguments.begin(), s.arguments.end());
        auto environment = shellEnvironment();
        environment["INPUTRC"] = home / "inputrc";
        InteractiveShell shell(arguments, environment);
        ASSERT_TRUE(shell.started());
        // The echo shows "READY-$((6*7))"; only the shell, once set up, prints "READY-42".
        shell.type(s.setup + "echo READY-$((6*7))\n");
        ASSERT_TRUE(shell.waitFor("READY-42")) << shell.output();
        shell.type("tarnwick uninstall \t");
        EXPECT_TRUE(shell.waitFor("Hermes")) << shell.output();
        EXPECT_NE(shell.output().find("Claude\\ Code"), std::string::npos) << shell.output();
        EXPECT_NE(shell.output().find("Ollama"), std::string::npos) << shell.output();
    }

    auto fish = installed("fish");
    if (!fish) GTEST_SKIP() << "fish is not installed";
    auto environment = shellEnvironment();
    std::vector<std::string> arguments{"-i"};
    for (const auto& [name, value] : environment) arguments.push_back(name + "=" + value);
    arguments.insert(arguments.end(),
                     {*fish, "--no-config", "-c",
                      "source " + script("tarnwick.fish") + "; complete -C 'tarnwick uninstall '"});
    auto completed = ShellCommandRunner().run("/usr/bin/env", arguments, 60);
    ASSERT_TRUE(completed.succeeded()) << completed.diagnostic();
    EXPECT_EQ(completed.stdoutText, "Claude Code\tApplication\nHermes\tApplication\nOllama\tApplication\n");
}

}  // namespace
}  // namespace tarnwick::testing
