#include <gtest/gtest.h>

#include "controller/OperationPlanning.h"

namespace tarnwick {
namespace {

// The confirmation and the outcome pick notes by kind: words that look like another kind's (a
// command or a path may say anything) change nothing.
TEST(PlanNoteKind, AnUninstallConfirmationNamesWhatStaysByKind) {
    OperationPlan plan;
    plan.notes = {
        {PlanNoteKind::runsCommand, "Tool: runs 'npm uninstall -g x (needs administrator rights)'"},
        {PlanNoteKind::keptForOtherApplication, "Tool: /h/.shared (kept: also used by Other)"},
        {PlanNoteKind::information, "Tool: /h/odd (kept: also used by nobody)"},
        {PlanNoteKind::needsAdministrator, "Tool: /usr/local/bin/tool (needs administrator rights)"},
        {PlanNoteKind::staysOutOfTrash, "Tool: /mnt/x: cannot go to the Trash: no trash; it stays"},
        {PlanNoteKind::leftToPackageManager,
         "Tool: /usr/bin/tool (owned by the package tool: remove it with apt)"},
        {PlanNoteKind::sharedBytes, "Frees 1 B of 2 B; 1 B is shared with files that stay (hard links)."},
    };
    auto planned = withPlan({PendingConfirmation::Apps{{}, true}}, plan);
    const auto& apps = std::get<PendingConfirmation::Apps>(planned.action);
    EXPECT_EQ(apps.notes, (std::vector<std::string>{plan.notes[1].text, plan.notes[3].text,
                                                    plan.notes[4].text, plan.notes[5].text}));
    EXPECT_EQ(plannedOutcome(planned), ResultOutcome::dataRemaining);

    OperationPlan lookalike;
    lookalike.notes = {plan.notes[0], {PlanNoteKind::information, "Tool: /h/x (needs administrator rights)"}};
    auto plain = withPlan({PendingConfirmation::Apps{{}, true}}, lookalike);
    EXPECT_TRUE(std::get<PendingConfirmation::Apps>(plain.action).notes.empty());
    EXPECT_EQ(plannedOutcome(plain), ResultOutcome::complete);

    OperationPlan packaged;
    packaged.notes = {plan.notes[5]};
    EXPECT_EQ(plannedOutcome(withPlan({PendingConfirmation::Apps{{}, true}}, packaged)),
              ResultOutcome::dataRemaining);
}

}  // namespace
}  // namespace tarnwick
