// Signals and a closed output during a real run: a fake npm holds the Claude Code uninstall at a
// gate while the test interrupts it, so every step happens in a known order.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <map>

#include "cli/CommandLineFixture.h"
#include "support/TreeState.h"

namespace tarnwick::testing {
namespace {

// Each test starts tarnwick with a callback that is handed the running child again and again. The
// callback waits for a sign of progress, either a marker file left by a fake tool or text in the
// output, and then sends a signal, types, or closes the output. Where a gate is used, the fake
// tool stays blocked until the callback releases it, which fixes the order of events. Flags and
// counters live outside the callback so that an action happens once. The exit status, the printed
// text and the files left behind are checked after the run.
const std::string kCancelLine = "] Cancellation requested by user.\n";

TEST_F(CommandLineTest, SignalDuringAnOperationCancelsItAndPrintsTheResult) {
    const struct {
        const char* name;
        int signal;
        // 128 plus the signal number: SIGINT is 2 and gives 130, SIGTERM is 15 and gives 143.
        int status;
    } cases[] = {{"SIGINT", SIGINT, 130}, {"SIGTERM", SIGTERM, 143}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plant();
        Gate gate(home / "npm-gate");
        bool signalled = false;
        auto result = tarnwick({"uninstall", "Claude Code", "--shield", "off", "--yes"}, ChildTerminal::none,
                               [&](ChildControl& child) {
                                   // The marker file stays once npm has started, so without the
                                   // flag a later call would signal again, and a second signal
                                   // ends the run at once instead of letting it print its result.
                                   if (!signalled && exists(home / "npm-started")) {
                                       child.signal(c.signal);
                                       signalled = true;
                                   }
                                   // npm may go on only once the request has reached the controller.
                                   if (contains(child.errorOutput(), kCancelLine)) gate.release();
                               });
        EXPECT_EQ(result.exitCode, c.status) << result.stdoutText << result.stderrText;
        EXPECT_TRUE(contains(result.stderrText, kCancelLine));
        // Told as asked for, with what was done before; the cancellation is not an error.
        EXPECT_TRUE(contains(result.stdoutText, "CANCELLED\nCancelled\nStopped at your request"))
            << result.stdoutText;
        EXPECT_FALSE(contains(result.stdoutText, "Operation cancelled.")) << result.stdoutText;
        EXPECT_TRUE(exists(home / ".local/bin/claude")) << "nothing is removed after the cancellation";
        EXPECT_TRUE(exists(home / ".claude/.credentials.json"));
        EXPECT_FALSE(contains(result.stderrText, "tarnwick:")) << result.stderrText;
        // Both cases share one home. A start marker left from SIGINT would make the SIGTERM case
        // send its signal before its own npm had started, and what is left of the gate must not
        // carry over either.
        removeTree(home / "npm-started");
        removeTree(home / "npm-gate");
    }
}

// The callback never releases the gate, so the run cannot finish by npm going on; it has to end
// through the second signal while the operation is still held.
TEST_F(CommandLineTest, SecondSignalEndsAtOnce) {
    plant();
    Gate gate(home / "npm-gate");
    int sent = 0;
    auto result = tarnwick({"uninstall", "Claude Code", "--shield", "off", "--yes"}, ChildTerminal::none,
                           [&](ChildControl& child) {
                               if (sent == 0 && exists(home / "npm-started")) child.signal(SIGINT), ++sent;
                               // The second SIGINT waits for the cancel line, which proves the
                               // first was handled. Two sent back to back could merge into one,
                               // because a pending standard signal is not queued.
                               if (sent == 1 && contains(child.errorOutput(), kCancelLine))
                                   child.signal(SIGINT), ++sent;
                           });
    EXPECT_EQ(sent, 2);
    EXPECT_EQ(result.exitCode, 130) << result.stdoutText;
    EXPECT_FALSE(contains(result.stdoutText, "Uninstallation Completed"))
        << "no result waits for the operation";
    EXPECT_TRUE(exists(home / ".local/bin/claude"));
}

TEST_F(CommandLineTest, SignalAtTheCodePromptEndsWithoutChanges) {
    plant();
    scanJson();  // writes the completion cache, the one file a cancelled command writes too
    // Taken after planting and the scan, so any difference found at the end comes from the
    // cancelled command alone.
    auto before = treeSnapshot(home.path());
    bool interrupted = false;
    auto result = tarnwick({"uninstall", "Hermes", "--shield", "off"}, ChildTerminal::pseudoTerminal,
                           [&](ChildControl& child) {
                               if (!interrupted && contains(child.output(), "Code (Uninstall): ")) {
                                   // Typed as a byte rather than sent as a signal: the
                                   // pseudo-terminal turns it into SIGINT for the foreground
                                   // process group, the way a user's Ctrl+C arrives.
                                   child.type("\x03");  // the terminal's interrupt key
                                   interrupted = true;
                               }
                           });
    // Shows that the prompt really appeared; otherwise an unchanged tree would prove nothing about
    // interrupting it.
    EXPECT_TRUE(interrupted);
    EXPECT_EQ(result.exitCode, 130) << result.stdoutText;
    EXPECT_FALSE(contains(result.stdoutText, "Uninstallation"));
    EXPECT_EQ(treeSnapshot(home.path()), before);
}

// Counts matches that do not overlap, since the search resumes behind each one: "aa" is found
// twice in "aaaa". The part must not be empty, or the search would never move on.
size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The folder is replaced at the first code prompt, so the code typed there meets a changed selection
// and the prompt comes again with a new code; one interrupt there ends the command, nothing changed.
TEST_F(CommandLineTest, OneSignalAtTheCodePromptShownAgainEndsWithoutChanges) {
    const struct {
        const char* name;
        bool key;  // the terminal's interrupt key rather than a signal sent
        int signal;
        int status;
    } cases[] = {{"interrupt key", true, SIGINT, 130},
                 {"SIGINT", false, SIGINT, 130},
                 {"SIGTERM", false, SIGTERM, 143}};
    const std::string prompt = "Code (Uninstall): ";
    const std::string marker = "authorize the action: ";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plant();
        // Filled inside the callback right after the swap and compared after the run, so it has to
        // outlive the callback.
        std::map<std::string, std::string> swapped;
        int sent = 0;
        auto result = tarnwick(
            {"uninstall", "Hermes", "--shield", "off"}, ChildTerminal::pseudoTerminal,
            [&](ChildControl& child) {
                // The output only grows, so the count tells which prompt is showing: 1 is the
                // first, 2 means the typed code was turned down and a new one is asked for.
                size_t prompts = occurrences(child.output(), prompt);
                if (prompts == 1 && sent == 0) {
                    size_t at = child.output().find(marker);
                    ASSERT_NE(at, std::string::npos);
                    // An earlier case leaves its moved folder behind, and rename fails when the
                    // target is a directory that is not empty.
                    removeTree(home / ".hermes-moved");
                    ASSERT_EQ(std::rename((home / ".hermes").c_str(), (home / ".hermes-moved").c_str()), 0);
                    writeFile(home / ".hermes/config.yaml", "b: 2");
                    swapped = treeState(home.path());
                    // The code is the eight characters after the marker. It is the one shown, so
                    // only the swapped folder can be the reason it is not accepted.
                    child.type(child.output().substr(at + marker.size(), 8) + "\n");
                    ++sent;
                } else if (prompts == 2 && sent == 1) {
                    if (c.key) {
                        child.type("\x03");
                    } else {
                        child.signal(c.signal);
                    }
                    ++sent;
                }
            });
        // One action per prompt: the code at the first, the interrupt at the second. A lower count
        // means a prompt never came or an assertion left the callback early.
        EXPECT_EQ(sent, 2) << result.stdoutText;
        EXPECT_FALSE(result.timedOut) << "the signal was ignored at the prompt";
        EXPECT_EQ(result.exitCode, c.status) << result.stdoutText;
        EXPECT_TRUE(contains(result.stdoutText, "The selection changed since the code was shown"))
            << result.stdoutText;
        EXPECT_FALSE(contains(result.stdoutText, "Uninstallation Completed")) << result.stdoutText;
        EXPECT_EQ(treeState(home.path()), swapped) << "nothing changed after the code was shown again";
        // Takes away the replacement folder so that the next case plants its own.
        removeTree(home / ".hermes");
    }
}

TEST_F(CommandLineTest, ClosedOutputDuringAScanEndsQuietly) {
    // The fake docker holds the scan until the reader has gone, so the rest is written to a closed pipe.
    writeFile(home / ".local/bin/docker", "#!/bin/sh\n" + gatedStart("docker") + "exit 1\n", 0755);
    Gate gate(home / "docker-gate");
    auto result = tarnwick({"scan"}, ChildTerminal::none, [&](ChildControl& child) {
        if (!exists(home / "docker-started")) return;
        // The order matters: if the gate opened first, the scan could write its whole report
        // before the reader was gone, and no write would meet a closed pipe.
        child.closeOutput();
        gate.release();
    });
    // A process killed by SIGPIPE would show as 141, that is 128 + 13, so 0 means the closed pipe
    // was handled.
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_FALSE(contains(result.stderrText, "tarnwick:"))
        << "a closed output is no error: " << result.stderrText;
    // If the fake docker had never run, the callback would have returned early every time and the
    // output would have stayed open.
    EXPECT_TRUE(exists(home / "docker-started"));
}

TEST_F(CommandLineTest, ClosedOutputDoesNotStopAnUninstall) {
    plant();
    // A second claude outside the home, so the checks below also cover a removal in the system
    // folders after the output has closed.
    writeFile(root + "/usr/local/bin/claude", "#!/bin/sh\n", 0755);
    Gate gate(home / "npm-gate");
    auto result = tarnwick({"uninstall", "Claude Code", "--shield", "off", "--yes"}, ChildTerminal::none,
                           [&](ChildControl& child) {
                               if (!exists(home / "npm-started")) return;
                               child.closeOutput();
                               gate.release();
                           });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_FALSE(contains(result.stderrText, "tarnwick:"))
        << "a closed output is no error: " << result.stderrText;
    // The output closed while npm was still held, so these removals show that the work after it
    // went on to the end.
    EXPECT_FALSE(exists(home / ".claude"));
    EXPECT_FALSE(exists(home / ".local/bin/claude"));
    EXPECT_FALSE(exists(root + "/usr/local/bin/claude"));
}

}  // namespace
}  // namespace tarnwick::testing
