#include "process/CommandResult.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

struct DiagnosticCase {
    const char* name;
    CommandResult result;
    std::string diagnostic;
    bool succeeded;
};

TEST(CommandResult, DiagnosticTakesTheFirstRuleThatApplies) {
    const DiagnosticCase cases[] = {
        {"launch error wins over everything",
         {"out", "err", -1, true, "No such file or directory"},
         "No such file or directory",
         false},
        {"time-out wins over output", {"out", "err", -1, true, std::nullopt}, "Command timed out.", false},
        {"trimmed standard error", {"out", "  \n boom \n\n", 1, false, std::nullopt}, "boom", false},
        {"blank standard error falls through to standard output",
         {"word\n", " \n \n", 1, false, std::nullopt},
         "word",
         false},
        {"nothing written", {"", "", 3, false, std::nullopt}, "Command exited with status 3.", false},
        {"success with output", {"fine\n", "", 0, false, std::nullopt}, "fine", true},
        {"negative status", {"", "", -1, false, std::nullopt}, "Command exited with status -1.", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result.diagnostic(), c.diagnostic) << c.name;
        EXPECT_EQ(c.result.succeeded(), c.succeeded) << c.name;
    }
}

}  // namespace
}  // namespace tarnwick
