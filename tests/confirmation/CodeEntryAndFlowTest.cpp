#include <gtest/gtest.h>

#include <functional>

#include "confirmation/CodeEntry.h"
#include "confirmation/ConfirmationFlow.h"

namespace tarnwick {
namespace {

TEST(CodeEntry, OnlySingleTypedDigitsGetIn) {
    CodeEntry entry;
    const struct {
        std::string typed;
        bool accepted;
    } presses[] = {
        {"1", true}, {"a", false}, {"12", false}, {"\uFF13", false}, {"", false}, {" ", false}, {"2", true},
    };
    for (const auto& press : presses) EXPECT_EQ(entry.type(press.typed), press.accepted) << press.typed;
    EXPECT_EQ(entry.text(), "12");
    for (char digit : std::string("345678")) EXPECT_TRUE(entry.type(std::string(1, digit)));
    EXPECT_EQ(entry.text(), "12345678");
    EXPECT_FALSE(entry.type("9")) << "a ninth digit is ignored";
    entry.moveLeft(false);
    entry.moveLeft(true);  // select the "7"
    EXPECT_TRUE(entry.type("0")) << "replacing a selected digit keeps eight";
    EXPECT_EQ(entry.text(), "12345608");
}

TEST(CodeEntry, DeletionsAndOutsideChanges) {
    CodeEntry entry;
    entry.setText("12-34 56");
    EXPECT_EQ(entry.text(), "123456");
    EXPECT_TRUE(entry.deleteBackward());
    EXPECT_EQ(entry.text(), "12345");
    entry.moveLeft(false);
    entry.moveLeft(false);
    EXPECT_TRUE(entry.deleteForward());
    EXPECT_EQ(entry.text(), "1235");
    entry.selectAll();
    EXPECT_TRUE(entry.deleteBackward());
    EXPECT_EQ(entry.text(), "");
    EXPECT_FALSE(entry.deleteBackward());
    entry.setText("123456789");
    EXPECT_EQ(entry.text(), "12345678");
}

TEST(CodeEntry, CaretAndSelectionMoveLikeATextField) {
    // Each step starts from "123456" with the caret at the end; the selection is [start, end).
    const struct {
        const char* name;
        std::function<void(CodeEntry&)> steps;
        size_t cursor, start, end;
    } cases[] = {
        {"Home", [](CodeEntry& e) { e.moveToStart(false); }, 0, 0, 0},
        {"Shift+Home selects to the start", [](CodeEntry& e) { e.moveToStart(true); }, 0, 0, 6},
        {"End after Home",
         [](CodeEntry& e) {
             e.moveToStart(false);
             e.moveToEnd(false);
         },
         6, 6, 6},
        {"Shift+End from a click",
         [](CodeEntry& e) {
             e.placeCaret(2, false);
             e.moveToEnd(true);
         },
         6, 2, 6},
        {"a click past the end lands at the end", [](CodeEntry& e) { e.placeCaret(40, false); }, 6, 6, 6},
        {"Shift-click extends from the caret",
         [](CodeEntry& e) {
             e.placeCaret(1, false);
             e.placeCaret(4, true);
         },
         4, 1, 4},
        {"Shift+Left twice",
         [](CodeEntry& e) {
             e.moveLeft(true);
             e.moveLeft(true);
         },
         4, 4, 6},
        {"Left collapses a selection to its start",
         [](CodeEntry& e) {
             e.selectAll();
             e.moveLeft(false);
         },
         0, 0, 0},
        {"Right collapses a selection to its end",
         [](CodeEntry& e) {
             e.moveToStart(true);
             e.moveRight(false);
         },
         6, 6, 6},
        {"Ctrl+A",
         [](CodeEntry& e) {
             e.placeCaret(3, false);
             e.selectAll();
         },
         6, 0, 6},
    };
    for (const auto& c : cases) {
        CodeEntry entry;
        entry.setText("123456");
        c.steps(entry);
        EXPECT_EQ(entry.cursor(), c.cursor) << c.name;
        EXPECT_EQ(entry.selectionStart(), c.start) << c.name;
        EXPECT_EQ(entry.selectionEnd(), c.end) << c.name;
    }
}

TEST(CodeEntry, TypingReplacesTheSelectionButNeverBringsInMore) {
    CodeEntry entry;
    entry.setText("12345678");
    entry.placeCaret(2, false);
    entry.placeCaret(5, true);  // "345"
    EXPECT_FALSE(entry.type("90")) << "still one digit at a time";
    EXPECT_FALSE(entry.type("x"));
    EXPECT_EQ(entry.text(), "12345678") << "a refused key keeps the selection's digits";
    EXPECT_TRUE(entry.type("9"));
    EXPECT_EQ(entry.text(), "129678");
    EXPECT_EQ(entry.cursor(), 3u);
    EXPECT_EQ(entry.selectionStart(), entry.selectionEnd());
    entry.selectAll();
    EXPECT_TRUE(entry.type("0"));
    EXPECT_EQ(entry.text(), "0");
}

PendingConfirmation selfUninstall() { return {PendingConfirmation::SelfUninstall{}}; }

TEST(ConfirmationFlow, FreshCodeTypedMatchAndDismissal) {
    // The source repeats itself; the flow never shows the same code twice in a row.
    std::vector<std::string> codes{"11111111", "11111111", "22222222"};
    size_t next = 0;
    ConfirmationFlow flow([&] { return codes[std::min(next++, codes.size() - 1)]; });
    EXPECT_TRUE(flow.present(selfUninstall(), false, false));
    EXPECT_EQ(flow.code(), "11111111");
    EXPECT_FALSE(flow.present(selfUninstall(), false, false)) << "one at a time";
    for (char c : std::string("1111111")) flow.input().type(std::string(1, c));
    EXPECT_FALSE(flow.canConfirm());
    flow.input().type("1");
    EXPECT_TRUE(flow.canConfirm());
    flow.input().deleteBackward();
    EXPECT_FALSE(flow.canConfirm());
    EXPECT_EQ(flow.confirm(), std::nullopt);
    flow.dismiss();
    EXPECT_EQ(flow.code(), "");
    EXPECT_EQ(flow.input().text(), "");
    EXPECT_EQ(flow.lastCode(), "11111111");

    EXPECT_TRUE(flow.present(selfUninstall(), false, false));
    EXPECT_EQ(flow.code(), "22222222");
    for (char c : std::string("22222222")) flow.input().type(std::string(1, c));
    auto action = flow.confirm();
    ASSERT_TRUE(action.has_value());
    EXPECT_EQ(action->action.index(), 4u);
    EXPECT_FALSE(flow.pending().has_value());
}

TEST(ConfirmationFlow, RefusedWhileAResultIsShownOrBusy) {
    ConfirmationFlow flow;
    EXPECT_FALSE(flow.present(selfUninstall(), true, false));
    EXPECT_FALSE(flow.present(selfUninstall(), false, true));
    EXPECT_TRUE(flow.present(selfUninstall(), false, false));
    EXPECT_EQ(flow.code().size(), 8u);
}

TEST(ConfirmationTexts, TitlesMessagesAndActions) {
    AppInfo app;
    app.displayName = "Ollama";
    PendingConfirmation one{PendingConfirmation::Apps{{app}, true}};
    PendingConfirmation three{PendingConfirmation::Apps{{app, app, app}, false}};
    EXPECT_EQ(modalTitle(one), "Uninstall 1 Application?");
    EXPECT_EQ(modalTitle(three), "Uninstall 3 Applications?");
    EXPECT_EQ(actionTitle(one), "Uninstall");
    PendingConfirmation model{PendingConfirmation::Model{LocalModel{"m", "Ollama", 0, "/p", false}}};
    EXPECT_EQ(modalMessage(model), "Permanently delete m (Unknown size)? This operation cannot be undone.");
    EXPECT_EQ(actionTitle(model), "Delete Permanently");
    DockerImage image{
        "sha256:" + std::string(64, 'c'), {}, "1.2MB", DockerImageUsage::unused, {{}, "desktop"}};
    EXPECT_EQ(modalMessage(PendingConfirmation{PendingConfirmation::Image{image}})
                  .rfind("Remove Untagged image (cccccccccccc, 1.2MB) from Docker connection 'desktop'?", 0),
              0u);
    EXPECT_EQ(confirmationCodeAccessibilityLabel("01234567"), "Confirmation code 0 1 2 3 4 5 6 7");
}

}  // namespace
}  // namespace tarnwick
