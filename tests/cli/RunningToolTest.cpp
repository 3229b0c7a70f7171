#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/CommandLineFixture.h"

namespace tarnwick::testing {
namespace {

// The tool asked to run the uninstall is the tool being removed: it runs, and is refused.
TEST_F(CommandLineTest, TheToolThatStartedTheUninstallIsRunningToo) {
    plant();
    std::string claude = home / ".local/bin/claude";
    writeFile(claude, "#!/bin/sh\n\"" TARNWICK_CLI_PATH "\" \"$@\"\nstatus=$?\nexit $status\n", 0755);
    auto result = tarnwickAsGiven({"uninstall", "Claude Code", "--yes", "--root", root}, ChildTerminal::none, {},
                                  claude);
    EXPECT_EQ(result.exitCode, 1) << result.stdoutText << result.stderrText;
    EXPECT_TRUE(contains(result.stdoutText + result.stderrText, "Claude Code is currently running (pid "))
        << result.stdoutText << result.stderrText;
    EXPECT_TRUE(exists(claude));
    EXPECT_FALSE(exists(home / "npm-calls")) << "npm ran while the tool was running";
}

// Run as a user of its own with at most `limit` processes and threads: the first thread the
// command starts beyond that cannot start.
TEST_F(CommandLineTest, AThreadThatCannotStartEndsTheCommandWithAnError) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the command as a user without other processes";
    if (access("/usr/bin/setpriv", X_OK) != 0 || access("/usr/bin/prlimit", X_OK) != 0)
        GTEST_SKIP() << "no setpriv or prlimit";
    // The limit counts every process of the user, so the user has none but this one.
    std::string user = std::to_string(54000 + getpid() % 1000);
    for (const auto& folder : {scratchHome(), home.path(), system.path(), root}) chmod(folder.c_str(), 0755);
    struct Case {
        const char* name;
        int limit;
    };
    for (const Case& c : {Case{"the interrupt watcher", 1}, Case{"the operation queue", 2}}) {
        SCOPED_TRACE(c.name);
        std::string limited = home / "limited";
        writeFile(limited,
                  "#!/bin/sh\nexec /usr/bin/setpriv --reuid=" + user + " --regid=" + user +
                      " --clear-groups /usr/bin/prlimit --nproc=" + std::to_string(c.limit) +
                      " \"" TARNWICK_CLI_PATH "\" \"$@\"\n",
                  0755);
        auto result = tarnwickAsGiven({"scan", "--root", root}, ChildTerminal::none, {}, limited);
        EXPECT_EQ(result.exitCode, 1) << result.stdoutText << result.stderrText;
        EXPECT_EQ(result.stderrText, "tarnwick: cannot start a thread: Resource temporarily unavailable\n");
    }
    chmod(scratchHome().c_str(), 0700);
}

}  // namespace
}  // namespace tarnwick::testing
