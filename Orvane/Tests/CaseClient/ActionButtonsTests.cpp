// The submit tasks of action buttons: parameters and validation by jsAction, warnings for
// buttons that make none, and the header's primary and secondary tasks.

#include <gtest/gtest.h>

#include "Orvane/CaseClient/ActionButtons.h"
#include "Orvane/Tests/Host/HostDoubles.h"

namespace orvane::testing {
namespace {

// The default name has blanks on both sides, so tests that expect "Go" also prove that the name is
// trimmed.
ActionButton button(std::string js, std::string actionId, std::string name = " Go ",
                    std::optional<std::string> outcome = std::nullopt) {
    ActionButton b;
    b.jsAction = std::move(js);
    b.actionID = std::move(actionId);
    b.name = std::move(name);
    b.outcomeID = std::move(outcome);
    return b;
}

// Holds a single FlowAction, whose id qxReview turns up as the action in the expected
// AdvanceAssignment tasks.
Assignment assignment() {
    Assignment a;
    a.id = "ASSIGN-1";
    Action flow;
    flow.id = "qxReview";
    flow.type = "FlowAction";
    a.actions.push_back(flow);
    return a;
}

TEST(ActionButtonsTest, ButtonsByJsAction) {
    using Approval = BodyParams;
    const Approval approved{{"qyApprovalResult", "Approved"}};
    struct Case {
        ActionButton button;
        std::optional<AdvanceTask> task;
    };
    // The approval parameter depends on both texts: finishAssignment adds it for the actionID
    // Approve but sends no parameters for Other. Going back becomes the step "previous" and is the
    // one task whose flag is false. A row with nullopt expects no task at all, which is the case
    // for the step "next" and for an unknown jsAction.
    const Case cases[] = {
        {button("finishAssignment", "Approve", " Go ", "qxDone"),
         AdvanceTask{AdvanceAssignment{"E", "ASSIGN-1", "qxReview", "qxDone", approved}, true}},
        {button("finishAssignment", "Other", " Go ", "qxDone"),
         AdvanceTask{AdvanceAssignment{"E", "ASSIGN-1", "qxReview", "qxDone", {}}, true}},
        {button("navigateToStep", "back"),
         AdvanceTask{AdvanceNavigateToStep{"E", "ASSIGN-1", "previous", {}}, false}},
        {button("navigateToStep", "next"), std::nullopt},
        {button("approveCase", "Approve"),
         AdvanceTask{AdvanceAssignment{"E", "ASSIGN-1", "qxReview", std::nullopt, approved}, true}},
        {button("rejectCase", "Reject"),
         AdvanceTask{
             AdvanceAssignment{
                 "E", "ASSIGN-1", "qxReview", std::nullopt, {{"qyApprovalResult", "Rejected"}}},
             true}},
        {button("ignoreDuplicateCase", "x"),
         AdvanceTask{AdvanceAssignment{"E", "ASSIGN-1", "qxReview", std::nullopt, {}}, true}},
        {button("qxCustom", "x"), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto task = toAdvanceTask(c.button, "E", assignment());
        // Stops the test on a mismatch, since the lines below would otherwise read a task that one
        // side doesn't have.
        ASSERT_EQ(task.has_value(), c.task.has_value()) << c.button.jsAction;
        if (task) {
            EXPECT_EQ(task->first, "Go");
            EXPECT_EQ(task->second, *c.task) << c.button.jsAction << " " << c.button.actionID;
        }
    }
    // An approveCase button whose actionID says Reject contradicts itself, and that throws instead
    // of giving no task.
    EXPECT_THROW(toAdvanceTask(button("approveCase", "Reject"), "E", assignment()),
                 IllegalArgumentException);
    // The default Assignment lacks the action that assignment() adds, so there is nothing the
    // button could finish.
    EXPECT_THROW(toAdvanceTask(button("finishAssignment", "x"), "E", Assignment{}),
                 IllegalStateException);
}

TEST(ActionButtonsTest, WarningsForButtonsWithoutATask) {
    // Has to exist before the calls below, because their log lines are what the test compares.
    InstalledLogger logger;
    // Gives two warnings from one call: first for the outcomeID, which belongs to finishAssignment
    // alone, then for the step "next".
    toAdvanceTask(button("navigateToStep", "next", "n", "qxOut"), "E", assignment());
    toAdvanceTask(button("qxCustom", "qxDo"), "E", assignment());
    // The form's own close control cancels: that button is no warning, only a debug line.
    EXPECT_FALSE(
        toAdvanceTask(button("cancelAssignment", "cancel", " Cancel "), "E", assignment()));
    // The whole log is compared, so an extra line or a changed order fails too. Three calls give
    // four lines.
    EXPECT_EQ(logger->lines(),
              (std::vector<std::string>{
                  "WARN ActionButton: The `outcomeID` parameter defined for other than "
                  "`finishAssignment` action.",
                  "WARN ActionButton: Unexpected actionID: next is found for navigateToStep "
                  "jsAction.",
                  "WARN ActionButton: Unsupported actionID: qxDo and jsAction: qxCustom",
                  "DEBUG ActionButton: The form's close control serves the Cancel button "
                  "(cancelAssignment)."}));
}

TEST(ActionButtonsTest, PrimaryAndSecondaryTasks) {
    UIResources resources;
    resources.actionButtons.insertOrAssign(
        "main", std::vector<ActionButton>{button("finishAssignment", "x", "Submit")});
    // The middle button makes no task, so it tests that a gap in the list is closed without moving
    // the others out of order.
    resources.actionButtons.insertOrAssign(
        "secondary", std::vector<ActionButton>{button("navigateToStep", "back", "Back"),
                                               button("navigateToStep", "next", "Next"),
                                               button("ignoreDuplicateCase", "x", "Ignore")});
    EXPECT_EQ(primaryTask(&resources, "E", assignment()).first, "Submit");
    const auto secondary = secondaryTasks(&resources, "E", assignment());
    // Three buttons give two tasks: "Next" is dropped. The check stops the test before the entries
    // are indexed.
    ASSERT_EQ(secondary.size(), 2u);
    EXPECT_EQ(secondary[0].first, "Back");
    EXPECT_EQ(secondary[1].first, "Ignore");
    // Null resources are accepted for the secondary tasks and give an empty list. The primary task
    // has no such fallback and throws.
    EXPECT_TRUE(secondaryTasks(nullptr, "E", assignment()).empty());
    EXPECT_THROW(primaryTask(nullptr, "E", assignment()), IllegalStateException);

    // With an action path in place of an assignment, the jsAction isn't matched against the known
    // ones: even "anything" gives an AdvanceCase on that path. The result is the pair itself and
    // not an optional.
    const auto caseWide =
        toAdvanceTask(button("anything", "x", " Save "), "E", "/cases/C-1/actions/qxEdit");
    EXPECT_EQ(caseWide.first, "Save");
    EXPECT_EQ(caseWide.second,
              (AdvanceTask{AdvanceCase{"E", "/cases/C-1/actions/qxEdit", {}}, true}));
}

}  // namespace
}  // namespace orvane::testing
