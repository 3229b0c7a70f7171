// The exit status a script can act on: 0 when the run did what its plan said, 3 only when something
// the plan removes is still there, 1 on errors, 2 on bad usage or a refused confirmation, 128 + the
// signal when one cancelled the run. And the plan goes where the code goes: to the terminal.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>

#include "cli/CommandLineFixture.h"

namespace tarnwick::testing {
namespace {

const std::string kCodeMarker = "authorize the action: ";

// Types `answers` at each code prompt the terminal shows, "!" standing for the code shown.
std::function<void(ChildControl&)> answerAt(std::function<const std::string&(ChildControl&)> terminal,
                                            std::vector<std::string> answers) {
    auto answered = std::make_shared<size_t>(0);
    return [=](ChildControl& child) {
        const std::string& shown = terminal(child);
        // A prompt opens a line; "Claude Code (CLI)" in a console line is none.
        size_t prompts = 0;
        for (size_t at = shown.find("\nCode ("); at != std::string::npos; at = shown.find("\nCode (", at + 1))
            ++prompts;
        if (prompts <= *answered || *answered >= answers.size()) return;
        std::string answer = answers[(*answered)++];
        if (answer == "!") answer = shown.substr(shown.find(kCodeMarker) + kCodeMarker.size(), 8);
        child.type(answer + "\n");
    };
}

const std::string& terminalOutput(ChildControl& child) { return child.output(); }

struct ExitRow {
    const char* name;
    std::function<CommandResult(CommandLineTest&)> run;
    int status;
};

class ExitStatus : public CommandLineTest, public ::testing::WithParamInterface<ExitRow> {
public:
    using CommandLineTest::home;
    using CommandLineTest::plant;
    using CommandLineTest::tarnwick;
};

// The run held at the fake npm's gate, `signal` sent, and the gate opened once the cancellation
// reached the controller.
CommandResult signalledRun(CommandLineTest& test, int signal) {
    auto& t = static_cast<ExitStatus&>(test);
    t.plant();
    Gate gate(t.home / "npm-gate");
    bool sent = false;
    return t.tarnwick(
        {"uninstall", "Claude Code", "--shield", "off", "--yes"}, ChildTerminal::none,
        [&](ChildControl& child) {
            if (!sent && exists(t.home / "npm-started")) child.signal(signal), sent = true;
            if (child.errorOutput().find("] Cancellation requested by user.") != std::string::npos)
                gate.release();
        });
}

CommandResult as(CommandLineTest& test, std::vector<std::string> arguments, bool planted = true) {
    auto& t = static_cast<ExitStatus&>(test);
    if (planted) t.plant();
    return t.tarnwick(std::move(arguments));
}

const ExitRow kRows[] = {
    {"AScan", [](CommandLineTest& t) { return as(t, {"scan"}); }, 0},
    {"CredentialsTheShieldKeptWereInThePlan",
     [](CommandLineTest& t) {
         return as(t, {"uninstall", "Claude Code", "Hermes", "--yes"});
     },
     0},
    {"ADryRunOfAPlanThatCanRun",
     [](CommandLineTest& t) {
         return as(t, {"uninstall", "Hermes", "--dry-run"});
     },
     0},
    {"AnEntryTheRestoreWasToBringBackStaysInTheTrash",
     [](CommandLineTest& test) {
         auto& t = static_cast<ExitStatus&>(test);
         t.plant();
         EXPECT_EQ(t.tarnwick({"uninstall", "Hermes", "--trash", "--shield", "off", "--yes"}).exitCode, 0);
         writeFile(t.home / ".hermes/.env", "a new one");
         return t.tarnwick({"restore", "1"});
     },
     3},
    {"NothingToRestore", [](CommandLineTest& t) { return as(t, {"restore"}, false); }, 0},
    {"ADryRunTheRunWouldRefuse",
     [](CommandLineTest& t) {
         return as(t, {"self-uninstall", "--dry-run"});
     },
     1},
    {"AnUnknownOption",
     [](CommandLineTest& t) {
         return as(t, {"scan", "--jsn"}, false);
     },
     2},
    {"ANameTheScanDidNotFind",
     [](CommandLineTest& t) {
         return as(t, {"uninstall", "nothing-such"});
     },
     2},
    {"NoTerminalToTypeTheCodeAt",
     [](CommandLineTest& t) {
         return as(t, {"uninstall", "Hermes"});
     },
     2},
    {"ThreeWrongCodes",
     [](CommandLineTest& test) {
         auto& t = static_cast<ExitStatus&>(test);
         t.plant();
         return t.tarnwick({"uninstall", "Hermes"}, ChildTerminal::pseudoTerminal,
                           answerAt(terminalOutput, {"1", "2", "3"}));
     },
     2},
    {"SigintDuringTheRun", [](CommandLineTest& t) { return signalledRun(t, SIGINT); }, 130},
    {"SigtermDuringTheRun", [](CommandLineTest& t) { return signalledRun(t, SIGTERM); }, 143},
};

TEST_P(ExitStatus, IsWhatAScriptExpects) {
    auto result = GetParam().run(*this);
    EXPECT_EQ(result.exitCode, GetParam().status) << result.stdoutText << result.stderrText;
}

INSTANTIATE_TEST_SUITE_P(Runs, ExitStatus, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<ExitRow>& row) {
                             return std::string(row.param.name);
                         });

// `tarnwick uninstall hermes > log`: the table the user must read before typing the code is on the
// terminal with the code, and the log gets only the result.
TEST_F(CommandLineTest, WithOutputInAFileThePlanIsShownAtTheTerminalBeforeTheCode) {
    plant();
    auto run = tarnwick(
        {"uninstall", "Hermes", "--shield", "off"}, ChildTerminal::outputRedirected,
        answerAt([](ChildControl& child) -> const std::string& { return child.errorOutput(); }, {"!"}));
    EXPECT_EQ(run.exitCode, 0) << run.stdoutText << run.stderrText;
    const std::string& terminal = run.stderrText;
    size_t table = terminal.find("SIZE");
    size_t code = terminal.find(kCodeMarker);
    ASSERT_NE(table, std::string::npos) << terminal;
    EXPECT_LT(table, code) << terminal;
    EXPECT_NE(terminal.find(home / ".hermes", table), std::string::npos) << terminal;
    EXPECT_FALSE(contains(run.stdoutText, "SIZE")) << run.stdoutText;
    EXPECT_FALSE(contains(run.stdoutText, kCodeMarker)) << run.stdoutText;
    EXPECT_TRUE(contains(run.stdoutText, "COMPLETE\n")) << run.stdoutText;
    EXPECT_FALSE(exists(home / ".hermes"));
}

// Without a prompt the plan is still shown, beside the console lines; standard output gets it only
// when it is what was asked for.
TEST_F(CommandLineTest, StandardOutputGetsThePlanOnlyWithDryRunOrJson) {
    plant();
    auto dry = tarnwick({"uninstall", "Hermes", "--dry-run"});
    EXPECT_TRUE(contains(dry.stdoutText, "SIZE")) << dry.stdoutText;
    auto run = tarnwick({"uninstall", "Hermes", "--yes"});
    EXPECT_EQ(run.exitCode, 0) << run.stderrText;
    EXPECT_FALSE(contains(run.stdoutText, "SIZE")) << run.stdoutText;
    EXPECT_TRUE(contains(run.stderrText, "SIZE")) << run.stderrText;
}

}  // namespace
}  // namespace tarnwick::testing
