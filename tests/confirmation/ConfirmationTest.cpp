#include <gtest/gtest.h>

#include "platform/ByteCount.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "confirmation/ConfirmationCopy.h"
#include "confirmation/DestructiveConfirmationCode.h"
#include "confirmation/PendingConfirmation.h"
#include "confirmation/PlanRows.h"
#include "controller/ResultAlert.h"

namespace tarnwick {
namespace {

using Code = DestructiveConfirmationCode;

TEST(DestructiveConfirmationCode, GenerateFromFixedSources) {
    const struct {
        uint32_t value;
        const char* code;
    } cases[] = {{0, "00000000"},
                 {7, "00000007"},
                 {99'999'999, "99999999"},
                 {100'000'000, "00000000"},
                 {4'294'967'295u, "94967295"}};
    for (const auto& c : cases) EXPECT_EQ(Code::generate([&] { return c.value; }), c.code) << c.value;
}

TEST(DestructiveConfirmationCode, DefaultSourceGivesEightDigitsAndEveryLeadingDigit) {
    std::set<char> leading;
    for (int i = 0; i < 2000; ++i) {
        auto code = Code::generate();
        ASSERT_EQ(code.size(), 8u);
        for (char c : code) ASSERT_TRUE(c >= '0' && c <= '9') << code;
        leading.insert(code[0]);
        EXPECT_LT(Code::secureRandomValue(), 100'000'000u);
    }
    EXPECT_EQ(leading.size(), 10u);  // a digit missing from 2,000 draws has odds near 1e-90
}

TEST(DestructiveConfirmationCode, FilteredInput) {
    const struct {
        std::string text, filtered;
    } cases[] = {
        {"1234 5678", "12345678"},
        {"12-34-56-78", "12345678"},
        {"abcdef", ""},
        {"", ""},
        {"123456789", "12345678"},
        {"\uFF11\uFF12\uFF13", ""},
        {"\u0661\u0662", ""},
        {"\n1\t2\u00A03", "123"},
    };
    for (const auto& c : cases) EXPECT_EQ(Code::filteredInput(c.text), c.filtered) << c.text;
}

TEST(DestructiveConfirmationCode, Matches) {
    const struct {
        std::string input, expected;
        bool matches;
    } cases[] = {
        {"12345678", "12345678", true},  {"1234567", "1234567", false},
        {"1234567a", "1234567a", false}, {"", "", false},
        {"00000000", "00000000", true},  {"12345678", "", false},
        {"12345678", "12345679", false}, {" 12345678", " 12345678", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Code::matches(c.input, c.expected), c.matches) << c.input;
}

TEST(ConfirmationCopy, Applications) {
    EXPECT_EQ(
        ConfirmationCopy::applications({"Ollama"}, true),
        "Selected: Ollama. Known app runtimes will be removed. Recognized credentials and uncertain files in "
        "selected data trees will be left for review; residual data may remain.");
    EXPECT_EQ(ConfirmationCopy::applications({"Ollama", "LM Studio"}, false),
              "Selected: Ollama, LM Studio. Files inside the selected uninstall targets, including "
              "recognized nested "
              "credentials, will be permanently removed.");
    EXPECT_EQ(ConfirmationCopy::applications({}, false).rfind("Selected: . Files", 0), 0u);
}

// What goes to the Trash is not freed: no text of a Trash confirmation says it is.
TEST(PendingConfirmation, NothingMovedToTheTrashIsSaidToBeFreed) {
    ReclaimFinding blob;
    blob.description = "sha256-3f2a in /store";
    blob.paths = {"/store/blobs/sha256-3f2a"};
    blob.sizeBytes = 18'000'000;
    const struct {
        const char* name;
        PendingConfirmation pending;
    } cases[] = {
        {"Uninstall", {PendingConfirmation::Apps{{AppInfo{}}, true, {}, true}}},
        {"Model",
         {PendingConfirmation::Model{LocalModel{"llama3:latest", "Ollama", 4000, "/m", false}, true}}},
        {"Reclaim", {PendingConfirmation::Reclaim{{blob}, true}}},
    };
    OperationPlan plan;
    plan.moveToTrash = true;
    plan.removed = {18'000'000, 18'000'000, 3};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(movesToTrash(c.pending));
        for (std::string text :
             {modalTitle(c.pending), modalMessage(c.pending), actionTitle(c.pending), planTotalText(plan)}) {
            std::transform(text.begin(), text.end(), text.begin(),
                           [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
            EXPECT_EQ(text.find("free"), std::string::npos) << text;
            EXPECT_EQ(text.find("reclaim"), std::string::npos) << text;
        }
    }
}

// Small Trash entries read in the units the Trash list gives them, never as "0 MB".
TEST(PendingConfirmation, EmptyingTheTrashSaysItsSizeInTheTrashListsUnits) {
    PendingConfirmation pending{PendingConfirmation::TrashEmpty{2, 4096, std::nullopt}};
    EXPECT_NE(modalMessage(pending).find("the 2 Trash entries (" + formatByteCount(4096) + ")"),
              std::string::npos)
        << modalMessage(pending);
}

TEST(ResultOutcome, LabelsSummariesAndApplicationRule) {
    EXPECT_EQ(statusLabel(ResultOutcome::complete), "COMPLETE");
    EXPECT_EQ(statusLabel(ResultOutcome::dataRemaining), "DATA REMAINS");
    EXPECT_EQ(statusLabel(ResultOutcome::errors), "ERRORS");
    EXPECT_EQ(statusLabel(ResultOutcome::unknown), "RESULT \u2014 REVIEW DETAILS");
    EXPECT_EQ(remainingSummary(ResultOutcome::dataRemaining, 1),
              "1 retained path \u2014 review before removing manually");
    EXPECT_EQ(remainingSummary(ResultOutcome::errors, 2),
              "2 retained paths \u2014 review before removing manually");
    EXPECT_EQ(remainingSummary(ResultOutcome::dataRemaining, 0), std::nullopt);
    EXPECT_EQ(remainingSummary(ResultOutcome::complete, 5), std::nullopt);
    EXPECT_EQ(remainingSummary(ResultOutcome::unknown, 5), std::nullopt);
    EXPECT_EQ(applicationOutcome({"x"}, {{"A", {"/p"}}}), ResultOutcome::errors);
    EXPECT_EQ(applicationOutcome({}, {{"A", {}}}), ResultOutcome::dataRemaining);
    EXPECT_EQ(applicationOutcome({}, {}), ResultOutcome::complete);
}

}  // namespace
}  // namespace tarnwick
