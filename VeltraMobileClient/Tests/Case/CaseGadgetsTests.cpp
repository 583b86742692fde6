// The case's cards: assignment texts and actions from the engine's to-do, the details card's top
// margin, the stack card's rows and separators, the content height a tab reports, the
// assignments area with its remembered collapsed state, an assignment's row and the header.

#include <gtest/gtest.h>

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/CaseDetails.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/UserDetailsController.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Application/VKAApplication.h"
#include "VeltraMobileSDK/Sources/ViewComponents/IconFontResolver.h"

namespace {

using EngineAssignment = orvane::view::TodoState::Assignment;
using Assignment = CaseViewGadget::Assignments::Assignment;

// The test framework builds a new fixture for each test, so each one starts with both bundles
// registered by the constructor.
class CaseGadgetsTest : public VeltraTest {
  protected:
    CaseGadgetsTest() {
        registerClientBundle();
        registerSDKBundle();
    }

    // Sets only the id, the name and the assignee. A test then adds the field it is about, so a
    // changed result can be traced to that field.
    static EngineAssignment engineAssignment() {
        EngineAssignment assignment;
        assignment.id = "qxA";
        assignment.name = "Review";
        assignment.assignee = {"op@qx.example", "Ada Lovelace", "worklist"};
        return assignment;
    }
    // The parent name gives the details text something to link, and the link appears when
    // `openCase` is given. A null callback stands for an action the assignment does not have; the
    // order in the braces is main, then open case.
    static Assignment plain(std::function<void()> main = nullptr,
                            std::function<void()> openCase = nullptr) {
        auto engine = engineAssignment();
        engine.parentName = "Q-9";
        return CaseViewGadgetBuilder::assignment(engine, {std::move(main), std::move(openCase)});
    }
};

// The main action needs both its id and `canPerform`: either one alone gives none. The open-case
// action depends on its id alone, so "of a child case" has it although the assignment cannot be
// performed.
TEST_F(CaseGadgetsTest, TheActionsFollowTheAssignmentsIds) {
    struct Case {
        const char* name;
        std::optional<std::string> mainActionId;
        bool canPerform;
        std::optional<std::string> openCaseActionId;
        bool main;
        bool openCase;
    };
    const std::vector<Case> cases = {
        {"performable", "qxA", true, std::nullopt, true, false},
        {"not performable", "qxA", false, std::nullopt, false, false},
        {"without a main id", std::nullopt, true, std::nullopt, false, false},
        {"of a child case", std::nullopt, false, "qxChild", false, true},
        {"both", "qxA", true, "qxChild", true, true},
    };
    for (const auto& c : cases) {
        auto assignment = engineAssignment();
        assignment.mainActionId = c.mainActionId;
        assignment.canPerform = c.canPerform;
        assignment.openCaseActionId = c.openCaseActionId;
        // The widget is null here, yet actions are still made: whether they exist is decided by
        // the assignment, and the widget matters only when one is called.
        const auto actions = CaseViewGadgetBuilder::actions(assignment, nullptr);
        EXPECT_EQ(actions.main != nullptr, c.main) << c.name;
        EXPECT_EQ(actions.openCase != nullptr, c.openCase) << c.name;
        // Without a to-do widget left the actions do nothing.
        if (actions.main)
            actions.main();
    }
}

TEST_F(CaseGadgetsTest, TheTitleShowsTheProcessOnlyForAMultiStepAssignment) {
    // A known process name is left out when the flag is false, and the next line shows that a set
    // flag without a process name falls back to the plain title too.
    EXPECT_EQ(CaseViewGadgetBuilder::titleText("Claims", false, "Review").string(), "Review");
    EXPECT_EQ(CaseViewGadgetBuilder::titleText(std::nullopt, true, "Review").string(), "Review");
    // The caret's icon is mapped to a plain ">" so that the title can be compared as ordinary
    // text. The resolver is shared, so this has to come before the title that uses it is built.
    IconFontResolver::shared()->configure(IconFontsMapping::mapping(
        R"({"iconFonts": {"DejaVuSans": {"icons": {"pi pi-caret-right": {"code": ">"}}}}})"));
    const auto multi = CaseViewGadgetBuilder::titleText("Claims", true, "Review");
    // The caret between the two, in the icons' font, lowered by 2 points.
    ASSERT_EQ(multi.string(), "Claims>Review");
    // "Claims" takes the positions 0 to 5, so the caret is at 6. The cast needs the exact type
    // that was stored: a value kept as another number type would throw.
    EXPECT_EQ(std::any_cast<CGFloat>(multi.attributes(6).at(NSBaselineOffsetAttributeName)), -2);
    EXPECT_EQ(multi.attributes(0).count(NSBaselineOffsetAttributeName), 0u);
}

// An empty parent or deadline counts as missing and brings no joint with it. Urgency is different:
// 0 is a value and is shown, and only an absent one is dropped.
TEST_F(CaseGadgetsTest, TheDetailsHoldTheirPartsInOrderWithTheJoint) {
    const std::string joint = " \u00b7 ";
    struct Case {
        const char* name;
        std::optional<std::string> parent;
        std::optional<std::string> deadline;
        std::optional<std::int32_t> urgency;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"only the assignee", std::nullopt, std::nullopt, std::nullopt, "Assigned to Ada"},
        {"an empty parent", "", "", std::nullopt, "Assigned to Ada"},
        {"every part", "Q-9", "1 Mar 2024", 10,
         "Assigned to Ada" + joint + "In Q-9" + joint + "Due by 1 Mar 2024" + joint + "Urgency 10"},
        {"urgency alone", std::nullopt, std::nullopt, 0, "Assigned to Ada" + joint + "Urgency 0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CaseViewGadgetBuilder::detailsText("Ada", c.parent, false, c.deadline, c.urgency)
                      .string(),
                  c.expected)
            << c.name;

    // With an open-case action the parent name, and only it, is a link.
    const auto linked = CaseViewGadgetBuilder::detailsText("Ada", "Q-9", true, std::nullopt, 5);
    // In UTF-16 units: the middle dot before the name is one.
    const auto at = linked.string().find("Q-9") - 1;
    // `find` counts bytes: 15 for "Assigned to Ada", 4 for the joint with its two-byte dot, and 3
    // for "In " make 22. In UTF-16 units the joint is 3 long, so the name starts at 21, which is
    // `at`.
    NSRange range;
    ASSERT_TRUE(linked.link(at, &range));
    EXPECT_EQ(range.location, at);
    EXPECT_EQ(range.length, 3u);
    // The positions just outside the name, 20 and 24, must carry no link; this catches a range
    // that is one too wide at either end.
    EXPECT_FALSE(linked.link(at - 1));
    EXPECT_FALSE(linked.link(at + 3));
    // Same parent, but without the open-case flag: the name is still in the text, only not as a
    // link.
    EXPECT_FALSE(CaseViewGadgetBuilder::detailsText("Ada", "Q-9", false, std::nullopt, 5)
                     .link(at)
                     .has_value());
}

// An empty name falls back to the id just as a missing one does, and with neither the name is
// empty rather than an error. The type is compared with its case, so "Workbasket" does not mark a
// work queue while "workbasket" does.
TEST_F(CaseGadgetsTest, TheAssigneeIsNamedByNameThenIdAndAWorkQueueIsMarked) {
    struct Case {
        orvane::view::TodoState::Assignee assignee;
        std::string name;
        bool workbasket;
    };
    const std::vector<Case> cases = {
        {{"op@qx.example", "Ada Lovelace", "worklist"}, "Ada Lovelace", false},
        {{"qxQueue", "", "workbasket"}, "qxQueue", true},
        {{"qxQueue", std::nullopt, "Workbasket"}, "qxQueue", false},
        {{std::nullopt, std::nullopt, std::nullopt}, "", false},
    };
    for (const auto& c : cases) {
        auto engine = engineAssignment();
        engine.assignee = c.assignee;
        const auto value = CaseViewGadgetBuilder::assignment(engine, {});
        EXPECT_EQ(value.assigneeName, c.name);
        EXPECT_EQ(value.fromWorkbasket, c.workbasket) << c.name;
        // In the last case the name is empty, so this still requires the words "Assigned to " in
        // front.
        EXPECT_TRUE(value.details.string().starts_with("Assigned to " + c.name)) << c.name;
    }
    // An unreadable deadline only drops its part.
    auto engine = engineAssignment();
    engine.deadline = "qx not a date";
    EXPECT_EQ(CaseViewGadgetBuilder::assignment(engine, {}).details.string().find("Due by"),
              std::string::npos);
}

// Items are asked in order until one decides: a text gives 16, a field 8, and a labelled list with
// a name and items 0. A list without a label passes the question to its own items. An empty list
// decides nothing, so for an empty list and then a text the walk moves on to the text and gives
// 16. When no item decides, the margin is 16.
TEST_F(CaseGadgetsTest, TheDetailsCardsTopMarginComesFromItsFirstDecisiveItem) {
    const auto text = FieldValueListItemModel{TextContentRowContent{std::nullopt, "qx"}};
    const auto field = FieldValueListItemModel{FieldViewField{"qxName", TextValueViewConfig{}}};
    // Builds a list item from the three things the cases vary: whether the label shows, the list's
    // name and what it holds.
    const auto list = [](bool showLabel, std::string name,
                         std::vector<FieldValueListItemModel> items) {
        FieldValueListViewConfig config;
        config.showLabel = showLabel;
        config.items = std::move(items);
        return FieldValueListItemModel{FieldViewField{std::move(name), std::move(config)}};
    };
    struct Case {
        const char* name;
        std::vector<FieldValueListItemModel> items;
        CGFloat margin;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, 16},
        {"a text first", {text, field}, 16},
        {"a field first", {field, text}, 8},
        {"a labelled, named list", {list(true, "qxGroup", {field})}, 0},
        {"an unlabelled list takes its items'", {list(false, "qxGroup", {field})}, 8},
        {"an empty list goes on", {list(false, "qxGroup", {}), text}, 16},
        {"an empty list then a field", {list(true, "", {}), field}, 8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FieldValueListGadgetView::topMarginOf(c.items), c.margin) << c.name;
        // The same items go through the real card as well, so the view must use the computed
        // margin and not one of its own. The bottom margin and the corner radius stay the same
        // whatever the items are.
        auto gadget = CaseViewGadget::Details("qxTitle", c.items).makeView();
        auto view = std::dynamic_pointer_cast<FieldValueListGadgetView>(gadget);
        // The assertion ends the test here if the card is of another type, before the lines below
        // use the pointer.
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->topMargin(), c.margin) << c.name;
        EXPECT_EQ(view->bottomMargin(), 16);
        EXPECT_EQ(view->layer().cornerRadius, 5);
        EXPECT_EQ(view->titleLabel()->text(), "qxTitle");
    }
}

// A card with n items holds n rows and n - 1 separators: three items make five views, two make
// three, and none leaves the stack empty. Replacing the items must not leave rows or separators of
// the earlier set behind.
TEST_F(CaseGadgetsTest, NewItemsLeaveOneViewPerItemAndSeparatorsBetweenNeighbours) {
    auto gadget = CaseViewGadget::Assignments({plain(), plain(), plain()}).makeView();
    auto card = std::dynamic_pointer_cast<AssignmentsGadgetView>(gadget);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->topMargin(), 8);
    EXPECT_EQ(card->sideMargin(), 0);
    // Untitled: no title label in the card.
    EXPECT_EQ(card->titleLabel()->superview(), nullptr);
    // Reads the stack's arranged views as kind names, so one comparison covers their number, their
    // order and where the separators sit.
    const auto kinds = [&] {
        std::vector<std::string> shown;
        for (const auto& view : card->fieldsStack()->arrangedSubviews())
            shown.push_back(view->kind());
        return shown;
    };
    const std::string row = "CaseAssignmentView", line = "StackGadgetView.SeparatorView";
    EXPECT_EQ(kinds(), (std::vector<std::string>{row, line, row, line, row}));
    EXPECT_EQ(card->separators().size(), 2u);
    card->setItems({plain(), plain()});
    EXPECT_EQ(kinds(), (std::vector<std::string>{row, line, row}));
    EXPECT_EQ(card->separators().size(), 1u);
    // Checked on `subviews` as well, because in UIKit a view taken out of the arranged ones can
    // remain a subview and go on being drawn.
    EXPECT_EQ(card->fieldsStack()->subviews().size(), 3u);
    card->setItems({});
    EXPECT_TRUE(card->fieldsStack()->subviews().empty());
}

// The height is the stack's own plus a margin of 16, so 200 gives 216, but an empty stack reports
// 0 and not 16. The delegate hears of changes in height alone.
TEST_F(CaseGadgetsTest, ATabReportsItsStacksHeightWithTheMargin) {
    // Reads the height from the child during the call, so the controller must already give the new
    // value when it notifies.
    struct Delegate final : CaseChildControllerDelegate {
        void caseChildControllerDidChangeContentHeight(CaseChildController& child) override {
            heights.push_back(child.contentHeight());
        }
        std::vector<CGFloat> heights;
    };
    auto delegate = std::make_shared<Delegate>();
    auto details = CaseDetailsViewController::make();
    details->loadViewIfNeeded();
    details->setCaseChildDelegate(delegate);
    EXPECT_EQ(details->contentHeight(), 0);
    details->gadgetsStack()->setFrame(CGRect::make(16, 16, 300, 200));
    EXPECT_EQ(details->contentHeight(), 216);
    details->gadgetsStack()->setFrame(CGRect::make(16, 20, 300, 200));  // moved only
    details->gadgetsStack()->setFrame(CGRect::make(16, 16, 300, 0));
    EXPECT_EQ(details->contentHeight(), 0);
    // Three frames were set but two calls are expected: moving the stack from 16 to 20 with the
    // same height must stay silent.
    EXPECT_EQ(delegate->heights, (std::vector<CGFloat>{216, 0}));

    details->setGadgets({std::make_shared<CaseViewGadget::Details>(
        "", std::vector<FieldValueListItemModel>{
                {FieldViewField{"qxName", TextValueViewConfig{"Ada", {}, {}}}}})});
    EXPECT_EQ(details->itemCount(), 1u);
    ASSERT_EQ(details->gadgetsStack()->arrangedSubviews().size(), 1u);
    details->setGadgets({});
    // Setting no gadgets has to take the earlier one out of the view tree, not just out of the
    // item count.
    EXPECT_TRUE(details->gadgetsStack()->subviews().empty());
}

TEST_F(CaseGadgetsTest, TheAssignmentsHeaderCountsThemAndItsCollapsedStateIsShared) {
    auto defaults = UserDefaults::standard();
    // The state lives in the standard defaults, which other tests in the process share. The key is
    // removed at the start, because a failed assertion ends a test before its own cleanup, and
    // again at the end, so that later tests do not open collapsed.
    defaults->removeObject(VKAApplication::assignmentsCollapsedKey);
    auto first = CaseAssignmentsViewController::make();
    first->setAssignments(CaseViewGadget::Assignments({plain(), plain(), plain()}));
    ASSERT_NE(first->header(), nullptr);
    // The count is read from the header's first subview, so that one has to stay a label; the
    // assertion below stops the test otherwise.
    const auto label = std::dynamic_pointer_cast<UILabel>(first->header()->subviews().front());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Assignments (3)");
    EXPECT_EQ(first->header()->accessibilityIdentifier(), "vka_case_assignments_header");
    EXPECT_EQ(first->gadgetsStack()->accessibilityIdentifier(), "vka_case_assignments_view");
    EXPECT_EQ(first->gadgetsStack()->arrangedSubviews().size(), 3u);
    EXPECT_FALSE(first->card()->isHidden());
    EXPECT_EQ(first->card()->layer().borderWidth, MobileTheme::current()->recordList.borderWidth);

    // Collapsed on one case, the next case's assignments open collapsed.
    first->header()->toggleCollapsed();
    EXPECT_TRUE(first->card()->isHidden());
    EXPECT_TRUE(defaults->boolForKey(VKAApplication::assignmentsCollapsedKey));
    // The second controller has no tie to the first. It can learn the collapsed state only from
    // the stored defaults, and must show it both by hiding the card and in the header's own
    // configuration.
    auto second = CaseAssignmentsViewController::make();
    second->setAssignments(CaseViewGadget::Assignments({plain()}));
    EXPECT_TRUE(second->card()->isHidden());
    EXPECT_TRUE(second->header()->collapsibleConfig()->isCollapsed);

    // Nothing empties the area, the earlier header too.
    second->setAssignments(std::nullopt);
    EXPECT_TRUE(second->gadgetsStack()->arrangedSubviews().empty());
    EXPECT_EQ(second->header(), nullptr);
    defaults->removeObject(VKAApplication::assignmentsCollapsedKey);
}

TEST_F(CaseGadgetsTest, ARowOpensItsAssignmentAndItsParentCaseButNeverABrowser) {
    int opened = 0, cases = 0;
    // Two counters, one for each action, so that a tap wired to the wrong action shows up as the
    // wrong count.
    auto row = CaseAssignmentView::make(plain([&] { ++opened; }, [&] { ++cases; }));
    ASSERT_NE(row->openAssignmentButton(), nullptr);
    EXPECT_EQ(row->openAssignmentButton()->title(), "Go");
    EXPECT_EQ(row->openAssignmentButton()->layer().cornerRadius, 22);
    EXPECT_EQ(row->accessibilityIdentifier(), "vka_case_assignment_view");
    EXPECT_EQ(row->titleView()->text(), "Review");
    EXPECT_EQ(row->titleView()->maximumNumberOfLines(), 1);
    EXPECT_FALSE(row->detailsView()->isEditable());
    // Sends the event a finger lifted inside the button would, so the button's own wiring is
    // tested and not just the callback.
    row->openAssignmentButton()->sendActions(UIControlEvent::touchUpInside);
    EXPECT_EQ(opened, 1);
    const auto at = row->detailsView()->text().find("Q-9");
    // False tells the text view not to open the link itself. The tap runs the open-case action
    // instead, which the counter confirms.
    EXPECT_FALSE(row->detailsView()->delegate()->textViewShouldInteractWithURL(*row->detailsView(),
                                                                               "", {at, 3}));
    EXPECT_EQ(cases, 1);
    // An assertion rather than an expectation, as the next line reads through the optional. "AL"
    // comes from the assignee's name, Ada Lovelace.
    ASSERT_NE(row->initialView()->initial, std::nullopt);
    EXPECT_EQ(row->initialView()->initial->initialString, "AL");

    // Without actions: no button, and a link tap does nothing.
    auto bare = CaseAssignmentView::make(plain());
    EXPECT_EQ(bare->openAssignmentButton(), nullptr);
    EXPECT_EQ(bare->contentStack()->arrangedSubviews().size(), 2u);
    EXPECT_FALSE(bare->detailsView()->delegate()->textViewShouldInteractWithURL(
        *bare->detailsView(), "", {0, 1}));
    // Called directly although the row has no action: calling an empty std::function throws, so
    // this passes only if the row checks first.
    bare->openAssignment();

    // A work queue's row shows the queue's avatar, no initials.
    auto engine = engineAssignment();
    // The name is missing and the type is "workbasket", so the row falls back to the id for its
    // text; a queue must not get initials made from that id.
    engine.assignee = {"qxQueue", std::nullopt, "workbasket"};
    auto queued = CaseAssignmentView::make(CaseViewGadgetBuilder::assignment(engine, {}));
    EXPECT_TRUE(queued->initialView()->fromWorkbasket);
    EXPECT_EQ(queued->initialView()->initial, std::nullopt);
}

TEST_F(CaseGadgetsTest, TheHeaderShowsTwoLinesAtMostAndCopiesItsTitle) {
    auto header = CaseHeaderView::make();
    // Before a title is set the label's text is absent, not empty, and clearing the title below
    // must give the same absent value.
    EXPECT_EQ(header->titleLabel()->text(), std::nullopt);
    header->setTitle("Claim nine");
    EXPECT_EQ(header->title(), "Claim nine");
    EXPECT_EQ(header->titleLabel()->numberOfLines(), 2);
    EXPECT_EQ(header->titleLabel()->lineBreakMode(), NSLineBreakMode::byTruncatingTail);
    // Labels in UIKit ignore touches by default, so interaction has to be switched on before a
    // person can reach the copy action checked next.
    EXPECT_TRUE(header->titleLabel()->isUserInteractionEnabled());
    EXPECT_TRUE(header->titleLabel()->canPerformAction("copy:"));
    // The header is placed by constraints. Left on, this setting would add constraints made from
    // its frame, and those would conflict with them.
    EXPECT_FALSE(header->translatesAutoresizingMaskIntoConstraints());
    header->setTitle(std::nullopt);
    EXPECT_EQ(header->title(), std::nullopt);
}

}  // namespace
