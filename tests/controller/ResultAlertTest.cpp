#include "controller/ResultAlert.h"

#include <gtest/gtest.h>

#include "uninstall/ApplicationUninstallNotice.h"

namespace tarnwick {
namespace {

TEST(ResultAlert, MessageShowsTheSummaryThenTheErrorsThenTheTrash) {
    const struct {
        const char* name;
        std::string summary;
        std::vector<std::string> errors, trash;
        std::string message, summaryWithTrash;
    } cases[] = {
        {"summary only", "Removed 1 item.", {}, {}, "Removed 1 item.", "Removed 1 item."},
        {"errors under their heading", "S", {"a", "b"}, {}, "S\nErrors:\na\nb", "S"},
        {"Trash lines after the errors, not among them",
         "S",
         {"a"},
         {"Moved to the Trash (operation 2):", "/x \u2192 /t"},
         "S\nErrors:\na\nMoved to the Trash (operation 2):\n/x \u2192 /t",
         "S\nMoved to the Trash (operation 2):\n/x \u2192 /t"},
        {"no summary", "", {}, {"T"}, "T", "T"},
    };
    for (const auto& c : cases) {
        ResultAlert alert{"Title", c.summary, ResultOutcome::errors, {}, c.errors, c.trash};
        EXPECT_EQ(alert.message(), c.message) << c.name;
        EXPECT_EQ(alert.summaryWithTrash(), c.summaryWithTrash) << c.name;
    }
}

// Paths are bytes: a name may hold a line break and the word "Errors:", and so may an error that
// quotes it. Neither moves a line from one field to another.
TEST(ResultAlert, TextThatNamesTheErrorsHeadingStaysInItsField) {
    const std::string oddPath = "/home/u/.tool/notes\nErrors:\nnot an error";
    const std::string failure = "/home/u/.tool/Errors:\nlog: Permission denied";
    ApplicationUninstallNotice notice(1, 1, {{"Tool", {oddPath}}}, {failure});
    ResultAlert alert{notice.title, notice.summary, ResultOutcome::errors, notice.retainedPaths,
                      notice.errors};

    EXPECT_EQ(alert.errors, std::vector<std::string>{failure});
    EXPECT_EQ(alert.retainedPaths, std::vector<std::string>{"Tool: " + oddPath});
    EXPECT_NE(alert.summaryWithTrash().find(oddPath), std::string::npos);
    EXPECT_EQ(alert.summaryWithTrash().find(failure), std::string::npos);

    ApplicationUninstallNotice clean(1, 1, {{"Tool", {oddPath}}}, {});
    EXPECT_TRUE(clean.errors.empty());
}

TEST(ResultAlert, ACancelledRunReadsCancelledWithWhatWasDoneAndItsRealErrors) {
    ResultAlert run{"Uninstallation Completed with Errors",
                    "Removed 3 filesystem items for 2 application(s).",
                    ResultOutcome::errors,
                    {},
                    {"Hermes: Operation cancelled.", "Hermes: /x: Permission denied", "Operation cancelled."},
                    {"Moved to the Trash (operation 4):", "/a \u2192 /t/a"}};
    run.trashOperation = 4;
    ResultAlert told = cancelledResult(run);
    EXPECT_EQ(told.title, "Cancelled");
    EXPECT_EQ(told.outcome, ResultOutcome::cancelled);
    EXPECT_EQ(told.message(),
              "Stopped at your request; what was done before stays done.\n"
              "Removed 3 filesystem items for 2 application(s).\n"
              "Errors:\nHermes: /x: Permission denied\n"
              "Moved to the Trash (operation 4):\n/a \u2192 /t/a");
    EXPECT_EQ(told.trashOperation, 4) << "what went to the Trash before can still come back";
}

}  // namespace
}  // namespace tarnwick
