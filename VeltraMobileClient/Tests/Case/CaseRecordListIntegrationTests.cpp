// A case's read-only record list, with the real engine against the local case server: the
// Details tab shows the list's records as blocks of values under its counters, and its link
// opens the whole list read-only in the drawer. The case's assignments: who holds them, and the
// review's own form.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/URL.h"
#include "Platform/UIKit/UIApplicationDelegate.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UITextField.h"
#include "Platform/UIKit/UITextView.h"
#include "Platform/UIKit/UITextViewLinks.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/TestPictures.h"
#include "TestSupport/WindowTouches.h"
#include "VeltraMobileClient/Tests/Form/FormIntegrationSupport.h"
#include "VeltraMobileClient/Tests/Theme/ProgramIcons.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/CaseDetails.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/CaseScreen.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/UserDetailsController.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FieldView.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormTextFieldCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormViewPresenter.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/RecordListValues.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/RecordLists.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/DrawerViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/OrvaneFormatter.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/CopyableLabel.h"
#include "VeltraMobileSDK/Sources/Core/ApplicationPlugin.h"
#include "VeltraMobileSDK/Sources/ViewComponents/IconFontResolver.h"

namespace {

using namespace form_test;

// Searches depth first and tests the view itself before its subviews, so the result is the first
// match in subview order, and a subclass of View matches too. The view passed in must not be null,
// since its subviews are read when the cast fails.
template <class View>
std::shared_ptr<View> caseRecordListFirst(const std::shared_ptr<UIView>& view) {
    if (auto found = std::dynamic_pointer_cast<View>(view))
        return found;
    for (const auto& child : view->subviews())
        if (auto found = caseRecordListFirst<View>(child))
            return found;
    return nullptr;
}

// The texts of the value views under a view, in order.
void caseRecordListTexts(const UIView& view, std::vector<std::string>& texts) {
    // A text view's own text goes in before those of its descendants. Views of other types add
    // nothing themselves, but the search still goes down through them.
    if (const auto* text = dynamic_cast<const UITextView*>(&view))
        texts.push_back(text->text());
    for (const auto& child : view.subviews())
        caseRecordListTexts(*child, texts);
}

// Every view of `View` under a view, depth first.
template <class View>
void caseRecordListAll(const std::shared_ptr<UIView>& view,
                       std::vector<std::shared_ptr<View>>& found) {
    // A match does not end the descent, so a matching view nested in another is collected too.
    // Results are appended and nothing is cleared, so a caller that reuses its vector must empty
    // it first.
    if (auto match = std::dynamic_pointer_cast<View>(view))
        found.push_back(match);
    for (const auto& child : view->subviews())
        caseRecordListAll(child, found);
}

// Opens the case through the application's URL notification instead of building its screen
// directly. Since openCasesList() itself calls start(), the tests that need other server answers
// set them on caseApi before calling it.
class CaseRecordListIntegrationTest : public FormScreenFixture {
  protected:
    // The case of the fixture opened from its URL, once its Details tab shows the list.
    std::shared_ptr<RecordListValueView> openCasesList() {
        // Null stands for a failed start as well as for a list that never appeared, so the tests
        // assert on the result before using it.
        if (!start())
            return nullptr;
        // As the system hands the application a URL.
        NotificationCenter::defaultCenter()->post(
            VeltraMobileSDK::ApplicationPlugin::didOpenURLNotification, nullptr,
            UserInfo{{UIApplicationOpenURLOptionsURLKey,
                      *URL::make(server->url("/kxweb/KXAuth/app/OrderApp/case/Q-9"))}});
        // Declared outside the polling lambda so that the view found by the last poll outlives it.
        // If the wait runs out, this is still null and is returned as such.
        std::shared_ptr<RecordListValueView> value;
        pumpMainQueueUntil([&] {
            // Pending layout is done before each search, so the search sees the view tree as it
            // stands after that layout.
            window->layoutIfNeeded();
            value = caseRecordListFirst<RecordListValueView>(window);
            return value != nullptr;
        });
        // The list may appear while main-queue work is still waiting. Running that work and laying
        // out once more settles the frames and the texts that the tests compare.
        drainMainQueue();
        window->layoutIfNeeded();
        return value;
    }
};

TEST_F(CaseRecordListIntegrationTest, TheDetailsTabShowsTheRecordsOfItsReadOnlyList) {
    ProgramIcons icons;
    const auto value = openCasesList();
    ASSERT_NE(value, nullptr);
    TestPictures::PictureOnFailure guard(*window, "case-record-list");
    // The counter gives the whole list's size, 4, although fewer records are shown beneath it.
    EXPECT_EQ(value->countersLabel()->text(), "4 result(s)");
    EXPECT_FALSE(value->countersHidden());
    EXPECT_EQ(value->config().allChangedSource, nullptr) << "nothing to select";
    // Three records of two values each give six texts. "Qz Forge" comes twice because the second
    // and third records share it, and the fourth record adds nothing here.
    std::vector<std::string> texts;
    caseRecordListTexts(*value->contentView(), texts);
    // The first three, and a link to all.
    EXPECT_EQ(texts, (std::vector<std::string>{"Bracket", "Qx Works", "Hinge", "Qz Forge", "Spring",
                                               "Qz Forge"}));
    // The list takes the row's whole width under its title.
    auto row = std::dynamic_pointer_cast<FieldView>(value->superview());
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->isFullWidthValueView());
    EXPECT_EQ(row->titleLabel()->text(), "Parts");
    // The flag above says what the row intends; equal widths show that layout really gave the list
    // the whole row.
    EXPECT_EQ(value->frame().size.width, row->frame().size.width);
    EXPECT_GT(value->frame().size.height, 0);
    EXPECT_TRUE(TestPictures::matchesGolden(
        TestPictures::picture(*window),
        "VeltraMobileClient/Tests/Case/Pictures/case-record-list.png", {16, 0.003}));

    ASSERT_NE(value->linkButton(), nullptr);
    EXPECT_EQ(value->linkButton()->title(), "View more");
    value->linkButton()->sendActions(UIControlEvent::touchUpInside);
    // The assignment inside the condition below is deliberate: the first child that casts to a
    // record list stays in this variable and ends the wait. Children of other types leave it null.
    std::shared_ptr<RecordListController> screen;
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        for (const auto& child : DrawerViewController::shared()->children())
            if ((screen = std::dynamic_pointer_cast<RecordListController>(child)))
                return true;
        return false;
    }));
    EXPECT_EQ(screen->mode(), RecordList::Mode::readOnly);
    // All four records are here, which agrees with the "4 result(s)" counter and not with the
    // three shown on the tab.
    EXPECT_EQ(screen->records().size(), 4u);
}

// The demo case's assignments name who holds them: the review's person by initials, the fix's
// work queue by its icon.
TEST_F(CaseRecordListIntegrationTest, EachAssignmentsAvatarShowsWhoHoldsIt) {
    // The work queue's icon, in the font the program's bundle maps it to.
    const auto opened = [&] {
        // Lives only until openCasesList() has returned, so the checks below run after it has been
        // destroyed.
        ProgramIcons icons;
        return openCasesList();
    }();
    ASSERT_NE(opened, nullptr);
    std::vector<std::shared_ptr<CaseAssignmentView>> rows;
    // The lambda takes itself as a parameter because it cannot name itself. The stated return type
    // is needed too, as the recursive call comes before a type could be deduced. Rows are
    // collected in tree order, which makes the review rows[0] and the fix rows[1].
    const auto collect = [&rows](const std::shared_ptr<UIView>& view, const auto& self) -> void {
        if (auto row = std::dynamic_pointer_cast<CaseAssignmentView>(view))
            rows.push_back(row);
        for (const auto& child : view->subviews())
            self(child, self);
    };
    collect(window, collect);
    ASSERT_EQ(rows.size(), 2u);
    const auto& review = *rows[0]->initialView();
    EXPECT_FALSE(review.fromWorkbasket);
    EXPECT_EQ(review.label()->text(), "O");
    // The label must sit directly in the avatar; a label that was filled in but never added would
    // pass the text check alone.
    EXPECT_EQ(review.label()->superview().get(), &review);

    const auto& fix = *rows[1]->initialView();
    EXPECT_TRUE(fix.fromWorkbasket);
    ASSERT_EQ(fix.subviews().size(), 1u);
    const auto icon = std::dynamic_pointer_cast<UIImageView>(fix.subviews().front());
    ASSERT_NE(icon, nullptr);
    const auto image = icon->image();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size(), (CGSize{25, 25}));
    // A blank image of the right size would pass the check above, so at least one pixel must have
    // an alpha over 128.
    const auto& pixels = image->bitmap()->pixels;
    EXPECT_TRUE(std::any_of(pixels.begin(), pixels.end(), [](const UIImagePixel& pixel) {
        return pixel.alpha > 128;
    })) << "the glyph is drawn";
    EXPECT_TRUE(rows[1]->detailsView()->text().starts_with("Assigned to Qx Fixers"))
        << rows[1]->detailsView()->text();
    // The server's deadline "20240301T000000.000 GMT" shows as the formatter writes its instant.
    const auto due =
        OrvaneFormatter::shared().dateTime()->displayTextFromModelText("2024-03-01T00:00:00.000Z");
    // With an empty date the search below would look for a bare "Due by " and match whatever
    // deadline followed, so an empty text is refused as well as a missing one.
    ASSERT_TRUE(due && !due->empty());
    EXPECT_NE(rows[1]->detailsView()->text().find("Due by " + *due), std::string::npos)
        << rows[1]->detailsView()->text();
    EXPECT_EQ(rows[0]->detailsView()->text().find("Due by"), std::string::npos)
        << "the review has no deadline";
}

// "Go" on the claim's review opens the review's own form in the claim, and its submit reaches the
// claim's review through the review's own action, which the server's answer confirms.
TEST_F(CaseRecordListIntegrationTest, TheReviewsGoOpensTheClaimsOwnFormWhoseSubmitReachesIt) {
    // The same key selects the assignment whose form is replaced and later builds the path on
    // which the submit is expected.
    const std::string review = "ASSIGN-WORKLIST ORG-APP-WORK Q-9!REVIEW";
    caseApi->useAssignmentForm("case_view.json", review, "form_all_kinds.json");
    caseApi->useSubmitChecks("form_all_kinds_checks.json");
    ASSERT_NE(openCasesList(), nullptr);
    const auto row = caseRecordListFirst<CaseAssignmentView>(window);
    ASSERT_TRUE(row && row->openAssignmentButton());
    row->openAssignmentButton()->sendActions(UIControlEvent::touchUpInside);
    std::shared_ptr<FormViewController> form;
    // The form can be shown before its cells exist, so the wait also asks for the root cell, from
    // which the fields are looked up.
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        form = shownForm();
        return form && form->rootCell();
    }));
    EXPECT_EQ(DrawerViewController::shared()->header()->titleLabel()->text(), "Review");
    const auto name = cellLabelled<FormTextFieldCell>(form->rootCell(), "Name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->textField()->text(), "Ada Lovelace");
    const auto email = cellLabelled<FormTextFieldCell>(form->rootCell(), "Email");
    ASSERT_NE(email, nullptr);
    ASSERT_TRUE(email->textField()->becomeFirstResponder());
    // Each character is inserted by itself, with the queue drained in between, so work queued by
    // one key is done before the next, as when a user types.
    for (char key : std::string("ada@qx")) {
        email->textField()->insertText(std::string(1, key));
        drainMainQueue();
    }
    // Editing ends and its queued work runs before the submit is dispatched, so the submit does
    // not overtake it.
    email->textField()->resignFirstResponder();
    drainMainQueue();

    auto presenter = std::dynamic_pointer_cast<FormViewPresenter>(form->delegate());
    ASSERT_NE(presenter, nullptr);
    ASSERT_NE(presenter->readyState(), nullptr);
    // The submit goes straight to the presenter, with parameters taken from its current ready
    // state; hence the null checks on both above.
    presenter->dispatch(orvane::FormTaskAdvance{presenter->readyState()->refreshParams(), true});
    ASSERT_TRUE(
        pumpMainQueueUntil([&] { return shownForm() == nullptr; }, std::chrono::seconds{20}));
    const auto submits = server->requests(
        "PATCH", caseApi->apiPath() + "/assignments/" + review + "/actions/Approve");
    // Exactly one request rules out a double submit as well as a missing one.
    ASSERT_EQ(submits.size(), 1u);
    EXPECT_NE(submits.front().body.find("ada@qx"), std::string::npos) << submits.front().body;
    // The count above cannot notice a submit sent elsewhere, so this checks that the Review action
    // of O-1001!REVIEW_FLOW received none.
    EXPECT_TRUE(server
                    ->requests("PATCH", caseApi->apiPath() +
                                            "/assignments/ASSIGN-WORKLIST O-1001!REVIEW_FLOW/"
                                            "actions/Review")
                    .empty());
}

// The fix's link to its child case S-3, tapped on the claim, opens S-3 as S-3 answers: its own
// title and name, and its fix with "Go", which opens the fix's own form.
TEST_F(CaseRecordListIntegrationTest, TheFixsLinkOpensItsChildCaseWhoseGoOpensTheFixsForm) {
    // This assignment belongs to the child case S-3, not to the claim Q-9 that is opened first.
    const std::string fix = "ASSIGN-WORKBASKET QX-APP-WORK-SUB S-3!FIX";
    caseApi->useAssignmentForm("case_sub.json", fix, "form_fix.json");
    ASSERT_NE(openCasesList(), nullptr);
    std::vector<std::shared_ptr<CaseAssignmentView>> rows;
    caseRecordListAll(window, rows);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1]->openAssignmentButton(), nullptr) << "not performable from the claim";
    const auto link = pointOnLinkShowing(*rows[1]->detailsView(), "S-3");
    ASSERT_TRUE(link) << rows[1]->detailsView()->text();
    tapWindow(*window, *link);

    std::shared_ptr<CaseHeaderView> header;
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        window->layoutIfNeeded();
        // A new vector for each poll, because the helper appends. Several case headers may be in
        // the window at once, so the child's is picked by its title.
        std::vector<std::shared_ptr<CaseHeaderView>> headers;
        caseRecordListAll(window, headers);
        for (const auto& shown : headers)
            if (shown->title() == "Hinge fix")
                header = shown;
        return header != nullptr;
    }));
    drainMainQueue();
    window->layoutIfNeeded();
    TestPictures::PictureOnFailure guard(*window, "child-case");
    // Climbs the responder chain from the child's header to the nearest case screen, so the checks
    // below look at S-3's screen and not the claim's. It stays null if the chain ends without one.
    std::shared_ptr<UIViewController> screen;
    for (auto responder = header->nextResponder(); responder && !screen;
         responder = responder->nextResponder())
        screen = std::dynamic_pointer_cast<CaseViewController>(responder);
    ASSERT_NE(screen, nullptr);
    const auto title =
        std::dynamic_pointer_cast<CopyableLabel>(screen->navigationItem()->titleView());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Sub");
    EXPECT_EQ(
        server->requests("GET", caseApi->apiPath() + "/cases/QX-APP-WORK-SUB S-3/views/qyDetails")
            .size(),
        1u);

    // The vector still holds the claim's two rows, which would make the count 3. Searching from
    // the child's own view instead of the window also keeps out rows of other screens.
    rows.clear();
    caseRecordListAll(screen->view(), rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->titleView()->text(), "Fix");
    // The fix had no such button on the claim; on its own case it can be performed.
    ASSERT_NE(rows[0]->openAssignmentButton(), nullptr);
    EXPECT_EQ(rows[0]->openAssignmentButton()->title(), "Go");
    rows[0]->openAssignmentButton()->sendActions(UIControlEvent::touchUpInside);
    std::shared_ptr<FormViewController> form;
    // Waiting for the "What was fixed" field, and not just for a root cell, makes sure the form is
    // the fix's own.
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        form = shownForm();
        return form && form->rootCell() && cellLabelledAny(form->rootCell(), "What was fixed");
    }));
    EXPECT_EQ(DrawerViewController::shared()->header()->titleLabel()->text(), "Fix");
    // The lower bound allows the assignment to be fetched more than once.
    EXPECT_GE(server->requests("GET", caseApi->apiPath() + "/assignments/" + fix).size(), 1u);
}

}  // namespace
