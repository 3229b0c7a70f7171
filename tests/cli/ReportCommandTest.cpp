// The report, its filters and -q as the tarnwick executable gives them: on planted homes with
// controlled times, through a pipe into xargs, and at a terminal of 80 and 200 columns.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/AccessTimes.h"
#include "process/ShellCommandRunner.h"
#include "support/ScratchHome.h"
#include "support/TarnwickChild.h"

namespace tarnwick::testing {
namespace {

constexpr int64_t kDay = 86'400;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Both times of `path`, as `touch -a -d` and `touch -m -d` set them, `daysAgo` days before now.
void age(const std::string& path, int daysAgo) {
    // kDay has 64 bits, so the product is computed in 64 bits: 100 days are 8,640,000 seconds.
    const time_t then = time(nullptr) - daysAgo * kDay;
    const timespec times[2] = {{then, 0}, {then, 0}};
    // Changes a link itself rather than its target. ASSERT in a helper leaves only the helper, so
    // the calling test records the failure but goes on.
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A plain struct rather than a fixture: a test creates its own, and the scratch home lives as long
// as that variable.
struct ReportScratch {
    ScratchDirectory home{"home"};
    ScratchDirectory system{"system"};
    std::string root = system / "root";

    ReportScratch() {
        makeDirectories(root);
        // Claude Code, untouched for a hundred days; Hermes, used today; one 3.45 GB Ollama model.
        writeFile(home / ".local/bin/claude", "#!/bin/sh\n", 0755);
        writeFile(home / ".claude/settings.json", "{}");
        writeFile(home / ".hermes/config.yaml", "model: x\n");
        // Only the manifest is planted, no blobs, so the model's size comes from the numbers
        // written here: 3,450,000,000 + 1,000,000 = 3,451,000,000 bytes, the figure the CSV test
        // expects.
        writeFile(home / ".ollama/models/manifests/registry.ollama.ai/library/llama3/latest",
                  R"({"config":{"size":1000000},"layers":[{"size":3450000000}]})");
        // Ageing follows the writes, since creating a file in a folder renews the folder's
        // modification time. Hermes is left alone and so counts as used today.
        age(home / ".local/bin/claude", 100);
        age(home / ".claude/settings.json", 100);
        age(home / ".claude", 100);
    }

    CommandResult run(std::vector<std::string> arguments, ChildTerminal terminal = ChildTerminal::none,
                      std::map<std::string, std::string> environment = {}) {
        arguments.insert(arguments.end(), {"--root", root});
        return runTarnwick(TARNWICK_CLI_PATH,
                           {std::move(arguments), home.path(), terminal, std::move(environment), {}});
    }

    // `script` run by sh with $1 the executable and $2 the root, in the scratch home.
    CommandResult shell(const std::string& script) {
        std::vector<std::string> arguments;
        // env -u drops these variables from the inherited environment, so that settings of whoever
        // runs the tests do not reach the child.
        for (const char* name : kLocationVariables) arguments.insert(arguments.end(), {"-u", name});
        // The word "sh" after the script fills $0, which is what makes the executable $1 and the
        // root $2.
        arguments.insert(arguments.end(),
                         {"HOME=" + home.path(), "/bin/sh", "-c", script, "sh", TARNWICK_CLI_PATH, root});
        return ShellCommandRunner().run("/usr/bin/env", arguments, 120);
    }
};

TEST(ReportCommand, UnusedApplicationsPipeIntoAnUninstallPlan) {
    ReportScratch scratch;
    // The ages expected below depend on access times, so on a filesystem that does not record them
    // the result would say nothing.
    if (recordsAccessTimes(scratch.home.path()) != true) GTEST_SKIP() << "this filesystem records no reads";
    auto listed = scratch.run({"app", "list", "--filter", "unused>90d", "-q"});
    ASSERT_EQ(listed.exitCode, 0) << listed.diagnostic();
    // The space is escaped so that xargs passes the name on as one argument instead of two.
    EXPECT_EQ(listed.stdoutText, "Claude\\ Code\n");
    auto recent = scratch.run({"app", "list", "--filter", "unused<1w", "-q"});
    EXPECT_TRUE(contains(recent.stdoutText, "Hermes\n")) << recent.stdoutText;
    EXPECT_FALSE(contains(recent.stdoutText, "Claude")) << recent.stdoutText;
    auto report = scratch.run({"scan"});
    EXPECT_TRUE(contains(report.stdoutText, "3 months ago")) << report.stdoutText;

    // The inner quotes keep the shell from reading > as a redirection to a file named 90d.
    auto piped = scratch.shell(R"("$1" app list --filter 'unused>90d' -q --root "$2" |)"
                               R"( xargs "$1" uninstall --dry-run --root "$2")");
    EXPECT_TRUE(contains(piped.stdoutText, "Claude Code")) << piped.stdoutText << piped.stderrText;
    EXPECT_FALSE(contains(piped.stdoutText, "Hermes")) << piped.stdoutText;
    EXPECT_FALSE(contains(piped.stderrText, "tarnwick: ")) << piped.stderrText;
}

TEST(ReportCommand, ModelsPickedByFilterPipeIntoADeletePlan) {
    ReportScratch scratch;
    auto piped = scratch.shell(R"("$1" model list --filter 'size>1GB' --filter store=ollama -q --root "$2" |)"
                               R"( xargs "$1" model delete --dry-run --root "$2")");
    // A pipeline's exit code is that of its last command, here xargs. A failing model list would
    // show only in the missing name below.
    EXPECT_EQ(piped.exitCode, 0) << piped.stdoutText << piped.stderrText;
    EXPECT_TRUE(contains(piped.stdoutText, "llama3:latest")) << piped.stdoutText;
    // The planted model has about 3.45 GB, so nothing matches; that is success with empty output,
    // not an error.
    auto none = scratch.run({"model", "list", "--filter", "size>10GB", "-q"});
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(none.stdoutText, "");
}

TEST(ReportCommand, CommandsTakeNamesAsUsersSayThem) {
    ReportScratch scratch;
    for (const char* name : {"claude", "CLAUDE", "claude-code", "@anthropic-ai/claude-code"}) {
        auto planned = scratch.run({"uninstall", name, "--dry-run"});
        EXPECT_TRUE(contains(planned.stdoutText, "Claude Code")) << name << ": " << planned.stderrText;
        EXPECT_FALSE(contains(planned.stderrText, "tarnwick: ")) << name << ": " << planned.stderrText;
    }
    // Covers different case in the name and in the tag, and a name cut short: "llama" has to find
    // llama3:latest.
    for (const char* name : {"LLAMA3", "llama", "llama3:LATEST"}) {
        auto planned = scratch.run({"model", "delete", name, "--dry-run"});
        EXPECT_TRUE(contains(planned.stdoutText, "llama3:latest")) << name << ": " << planned.stderrText;
    }
    auto unknown = scratch.run({"model", "delete", "mistral", "--dry-run"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(contains(unknown.stderrText,
                         "tarnwick: no model named 'mistral'; 'tarnwick model list' lists them\n"))
        << unknown.stderrText;
}

TEST(ReportCommand, ABadFilterOrOrderIsAUsageError) {
    ReportScratch scratch;
    // The first list spells out its type because bare braces give the compiler nothing to deduce
    // the element type from; the others convert to it.
    for (std::vector<std::string> arguments : {std::vector<std::string>{"scan", "--filter", "size>lots"},
                                               {"model", "list", "--filter", "age>3d"},
                                               {"app", "list", "--sort", "colour"},
                                               {"scan", "--format", "xml"}}) {
        auto result = scratch.run(arguments);
        // Safe to index because the shortest list has three arguments. For the first one the trace
        // reads "size>lots size>lots".
        SCOPED_TRACE(arguments[2] + " " + arguments.back());
        EXPECT_EQ(result.exitCode, 2) << result.stdoutText;
        // rfind with position 0 can match only at the start, so this checks that the message
        // begins with the program's name.
        EXPECT_EQ(result.stderrText.rfind("tarnwick: ", 0), 0u) << result.stderrText;
        // An error must leave standard output empty, or a command reading from the pipe would take
        // the message for names.
        EXPECT_TRUE(result.stdoutText.empty()) << result.stdoutText;
    }
    auto bad = scratch.run({"scan", "--filter", "size>lots"});
    EXPECT_TRUE(contains(bad.stderrText, "unused>SPAN"))
        << "the accepted forms are named: " << bad.stderrText;
}

TEST(ReportCommand, CsvAndJsonFormats) {
    ReportScratch scratch;
    auto csv = scratch.run({"model", "list", "--format", "csv"});
    ASSERT_EQ(csv.exitCode, 0) << csv.stderrText;
    // Rows end in a carriage return and line feed, so the expected header includes both.
    EXPECT_EQ(csv.stdoutText.rfind("kind,name,state,store,sizeBytes,ownSizeBytes,lastUsed,location\r\n", 0),
              0u);
    // The leading line break ties the match to the start of a row. The three commas after the size
    // leave ownSizeBytes and lastUsed empty, and the location follows them.
    EXPECT_TRUE(contains(csv.stdoutText, "\r\nmodel,llama3:latest,Ollama,Ollama,3451000000,,,"))
        << csv.stdoutText;
    auto json = scratch.run({"scan", "--format", "json"});
    ASSERT_EQ(json.exitCode, 0);
    EXPECT_EQ(json.stdoutText.front(), '{') << "the JSON document, as --json gives it";
}

TEST(ReportCommand, AtATerminalTheReportFitsItsColumns) {
    ReportScratch scratch;
    // A model whose name and path are longer than 80 columns.
    writeFile(scratch.home /
                  (".ollama/models/manifests/registry.ollama.ai/library/" + std::string(70, 'm') + "/latest"),
              R"({"config":{"size":1},"layers":[{"size":2}]})");
    // The name with its tag is 77 characters: at 80 columns the other columns leave no room for
    // it, at 200 it fits whole.
    for (int columns : {80, 200}) {
        SCOPED_TRACE(columns);
        auto result = scratch.run({"scan", "-q", "--color=never"}, ChildTerminal::pseudoTerminal,
                                  {{"COLUMNS", std::to_string(columns)}, {"TERM", "xterm"}});
        ASSERT_EQ(result.exitCode, 0) << result.stdoutText;
        size_t longest = 0;
        std::istringstream lines(result.stdoutText);
        for (std::string line; std::getline(lines, line);) {
            // A terminal turns each line feed into a carriage return and line feed; the extra
            // character would otherwise count towards the width.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            size_t shown = 0;
            // Counts characters instead of bytes by skipping UTF-8 continuation bytes, those of
            // the form 10xxxxxx. The ellipsis is three bytes (E2 80 A6) but counts as one.
            for (char c : line) shown += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
            longest = std::max(longest, shown);
        }
        EXPECT_LE(longest, static_cast<size_t>(columns)) << result.stdoutText;
        // The comparison checks both directions: the full name must be absent at 80 columns and
        // present at 200.
        EXPECT_EQ(contains(result.stdoutText, std::string(70, 'm') + ":latest"), columns == 200)
            << "the name is shortened only where it does not fit: " << result.stdoutText;
    }
    auto piped = scratch.run({"scan", "-q"});
    EXPECT_FALSE(contains(piped.stdoutText, "\u2026")) << "without a terminal nothing is shortened";
    EXPECT_TRUE(contains(piped.stdoutText, std::string(70, 'm') + ":latest")) << piped.stdoutText;
}

// A Docker client that answers only after a while makes the scan run past a second.
TEST(ReportCommand, ALongScanShowsItsProgressAtATerminalOnly) {
    ReportScratch scratch;
    // Only a call with "version" among its arguments sleeps, for two seconds, and each call then
    // fails, so the scan has to wait for Docker and still succeed without it.
    writeFile(scratch.root + "/usr/local/bin/docker",
              "#!/bin/sh\ncase \"$*\" in *version*) /bin/sleep 2 ;; esac\nexit 1\n", 0755);
    auto terminal = scratch.run({"scan"}, ChildTerminal::pseudoTerminal, {{"TERM", "xterm"}});
    EXPECT_EQ(terminal.exitCode, 0) << terminal.stdoutText;
    EXPECT_TRUE(contains(terminal.stdoutText, " entries, ")) << terminal.stdoutText;
    EXPECT_TRUE(contains(terminal.stdoutText, "\u2026 Scanning Docker: ")) << terminal.stdoutText;

    // The same slow client runs again here, so the missing counter is due to --quiet and not to a
    // scan that ended too soon.
    auto quiet = scratch.run({"scan", "--quiet"}, ChildTerminal::pseudoTerminal, {{"TERM", "xterm"}});
    EXPECT_FALSE(contains(quiet.stdoutText, " entries, ")) << quiet.stdoutText;

    // Without a terminal standard error is captured on its own, so that is where progress is
    // looked for.
    auto piped = scratch.run({"scan"});
    EXPECT_FALSE(contains(piped.stderrText, "Scanning Docker: ")) << piped.stderrText;
}

}  // namespace
}  // namespace tarnwick::testing
