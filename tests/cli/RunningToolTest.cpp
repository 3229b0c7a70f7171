#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "cli/CommandLineFixture.h"
#include "process/ShellCommandRunner.h"
#include "support/PipedChild.h"

namespace tarnwick::testing {
namespace {

// The tool asked to run the uninstall is the tool being removed: it runs, and is refused.
TEST_F(CommandLineTest, TheToolThatStartedTheUninstallIsRunningToo) {
    plant();
    std::string claude = home / ".local/bin/claude";
    writeFile(claude, "#!/bin/sh\n\"" TARNWICK_CLI_PATH "\" \"$@\"\nstatus=$?\nexit $status\n", 0755);
    auto result = tarnwickAsGiven({"uninstall", "Claude Code", "--yes", "--root", root}, ChildTerminal::none,
                                  {}, claude);
    EXPECT_EQ(result.exitCode, 1) << result.stdoutText << result.stderrText;
    EXPECT_TRUE(contains(result.stdoutText + result.stderrText, "Claude Code is currently running (pid "))
        << result.stdoutText << result.stderrText;
    EXPECT_TRUE(exists(claude));
    EXPECT_FALSE(exists(home / "npm-calls")) << "npm ran while the tool was running";
}

// Run as a user of its own with at most `limit` processes and threads, so that no `ps` could
// start and the first threads beyond the limit cannot: a thread the command needs ends it with an
// error, the walk pool's helpers are not needed, and a running tool is still seen.
TEST_F(CommandLineTest, AProcessLimitEndsTheCommandCleanlyAndCannotHideARunningTool) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the command as a user without other processes";
    if (access("/usr/bin/setpriv", X_OK) != 0 || access("/usr/bin/prlimit", X_OK) != 0)
        GTEST_SKIP() << "no setpriv or prlimit";
    std::string user = std::to_string(54000 + getpid() % 1000);
    // A build inside a folder only its owner may enter (a checkout in `mktemp -d`) cannot be run
    // by another user at all.
    auto reachable = ShellCommandRunner().run(
        "/usr/bin/setpriv",
        {"--reuid=" + user, "--regid=" + user, "--clear-groups", "/usr/bin/test", "-x", TARNWICK_CLI_PATH},
        30);
    if (!reachable.succeeded()) GTEST_SKIP() << "another user cannot run " << TARNWICK_CLI_PATH;
    plant();
    std::string claude = home / ".local/bin/claude";
    writeFile(claude, "#!/bin/sh\necho ready\nread line\n", 0755);
    PipedChild running({claude});
    ASSERT_EQ(running.firstLine(), "ready");
    // The limit counts every process of the user, so the user has none but this one; it owns the
    // home, so nothing but the check keeps its files.
    for (const auto& folder : {scratchHome(), system.path(), root}) chmod(folder.c_str(), 0755);
    std::filesystem::path top(home.path());
    for (const auto& entry : std::filesystem::recursive_directory_iterator(top))
        (void)!lchown(entry.path().c_str(), static_cast<uid_t>(std::stoi(user)),
                      static_cast<gid_t>(std::stoi(user)));
    (void)!chown(home.path().c_str(), static_cast<uid_t>(std::stoi(user)),
                 static_cast<gid_t>(std::stoi(user)));
    struct Case {
        const char* name;
        int limit;
        std::vector<std::string> command;
        int exitCode;
        std::string said;
    };
    const std::string noThread = "tarnwick: cannot start a thread: Resource temporarily unavailable";
    const Case cases[] = {
        {"the interrupt watcher cannot start", 1, {"scan"}, 1, noThread},
        {"the operation queue cannot start", 2, {"scan"}, 1, noThread},
        {"no walk helper can start", 3, {"scan"}, 0, "Scan completed: "},
        {"no ps could start",
         3,
         {"uninstall", "Claude Code", "--yes"},
         1,
         "Claude Code is currently running (pid "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string limited = system / "limited";
        // The leak checker needs a thread of its own at exit, which the limit refuses.
        writeFile(limited,
                  "#!/bin/sh\nexport ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"\n"
                  "exec /usr/bin/setpriv --reuid=" +
                      user + " --regid=" + user + " --clear-groups /usr/bin/prlimit --nproc=" +
                      std::to_string(c.limit) + " \"" TARNWICK_CLI_PATH "\" \"$@\"\n",
                  0755);
        std::vector<std::string> arguments = c.command;
        arguments.insert(arguments.end(), {"--root", root});
        auto result = tarnwickAsGiven(arguments, ChildTerminal::none, {}, limited);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.stdoutText << result.stderrText;
        EXPECT_TRUE(contains(result.stderrText + result.stdoutText, c.said)) << result.stderrText;
    }
    EXPECT_TRUE(exists(claude));
    EXPECT_TRUE(exists(home / ".claude/.credentials.json"));
    chmod(scratchHome().c_str(), 0700);
}

}  // namespace
}  // namespace tarnwick::testing
