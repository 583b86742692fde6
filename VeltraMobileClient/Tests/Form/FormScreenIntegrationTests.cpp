/*
 * Drives the whole form screen, from the drawer and its header down to single cells, against a
 * loopback case server whose answers a test can replace, hold back or cut off. The usual course is
 * openForm, then typing or a submit through the presenter, then pumping the main queue until a
 * banner, toast, alert or closed form shows, because replies and new states arrive later. Answers
 * and holds have to be in place before the request they are meant for. Expected looks are kept as
 * golden text and pictures, and tests advance the fixture's clock by hand where a delay matters.
 * One plain test runs the server's submit checks directly, with no form open.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "LoopbackServer/CaseApiServerModule.h"
#include "LoopbackServer/GeocodingServerModule.h"
#include "Orvane/Widgets/Model/FieldStates.h"
#include "Orvane/Widgets/Model/Widget.h"
#include "Platform/CoreLocation/CLGeocoder.h"
#include "Platform/UIKit/UIAlertController.h"
#include "Platform/UIKit/UIKeyboard.h"
#include "Platform/UIKit/UIScrollView.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/TestPictures.h"
#include "VeltraMobileClient/Tests/Form/FormIntegrationSupport.h"
#include "VeltraMobileClient/Tests/Theme/ProgramIcons.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/GroupHeaderView.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormCellFactory.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormErrorCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormGroupCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormPickerBoard.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormPickerCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormTextFieldCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormViewPresenter.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/RichTextView.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/FormLocationCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/FormLocationController.h"
#include "VeltraMobileClient/VeltraMobileClient/Location/FormLocationSearch.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/DrawerViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/BannerView.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTFailureMessages.h"

namespace {

using namespace form_test;

// Relative to the source root, which matchesGoldenText puts in front before it reads or writes.
const std::filesystem::path goldenFolder = "VeltraMobileClient/Tests/Form/Golden";
const std::filesystem::path pictures = "VeltraMobileClient/Tests/Form/Pictures";

// Every editor page under the view has rendered its first value, and every viewer page has
// reported its content's height.
bool pagesRendered(const UIView& view) {
    // A page that passes both checks does not end the walk: its own subviews are still visited,
    // and the first view that is not ready makes the whole answer false.
    if (const auto* rich = dynamic_cast<const RichTextView*>(&view)) {
        if (!rich->isInitialValueRendered())
            return false;
        // A viewer whose content height is still zero has not been measured, and a layout made now
        // would give its cell the wrong height. Editors are exempt from this test and need just
        // their initial value.
        if (rich->mode() == RichTextView::Mode::viewer &&
            !(rich->webView()->scrollView()->contentSize().height > 0))
            return false;
    }
    for (const auto& child : view.subviews())
        if (!pagesRendered(*child))
            return false;
    return true;
}

// Compares with the golden text; VELTRA_UPDATE_GOLDEN=1 rewrites it instead.
::testing::AssertionResult matchesGoldenText(const std::string& text, const std::string& name) {
    const auto path = TestPictures::sourceRoot() / goldenFolder / name;
    // The variable has to be set and not empty; with VELTRA_UPDATE_GOLDEN= the comparison still
    // runs. In update mode the result is a success whatever the text holds, so a rewritten file
    // has to be read through before it is kept.
    if (const char* update = std::getenv("VELTRA_UPDATE_GOLDEN"); update && *update) {
        std::filesystem::create_directories(path.parent_path());
        // Written and read in binary, so that line ends are not translated and the comparison is
        // byte for byte.
        std::ofstream(path, std::ios::binary) << text;
        return ::testing::AssertionSuccess();
    }
    // A golden file that does not exist reads as empty text, so a non-empty description fails and
    // is printed in full by the failure below.
    std::ifstream in(path, std::ios::binary);
    std::stringstream golden;
    golden << in.rdbuf();
    if (golden.str() == text)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "differs from " << path << " (VELTRA_UPDATE_GOLDEN=1 "
                                         << "writes it):\n"
                                         << text;
}

// The texts of the labels under views named `identifier`, anywhere below `view`.
void textsUnder(const UIView& view, const std::string& identifier, bool inside,
                std::vector<std::string>& texts) {
    // Once a view on the path matches, the flag stays true for everything below it, while siblings
    // of that view are unaffected because it is passed by value. A caller that starts with true
    // collects the labels of the whole subtree, whatever their identifiers.
    inside = inside || view.accessibilityIdentifier() == identifier;
    if (const auto* label = dynamic_cast<const UILabel*>(&view); inside && label && label->text())
        texts.push_back(*label->text());
    for (const auto& child : view.subviews())
        textsUnder(*child, identifier, inside, texts);
}

// Puts " | " between parts, so {"a", "b"} gives "a | b" and one toast gives its bare text. No
// parts give an empty string, which the waits for a toast rely on.
std::string joined(const std::vector<std::string>& texts) {
    std::string text;
    for (const auto& part : texts)
        text += (text.empty() ? "" : " | ") + part;
    return text;
}

class FormScreenIntegrationTest : public FormScreenFixture {
  protected:
    // The path of the Review action on case O-1001, used with PATCH to replace the server's answer
    // to a submit. The space and the "!" belong to the assignment's key and have to stay as they
    // are for the answer to be found.
    static constexpr const char* review =
        "/assignments/ASSIGN-WORKLIST O-1001!REVIEW_FLOW/actions/Review";

    // Null when the form's delegate is not a FormViewPresenter, so callers assert the result
    // before using it.
    std::shared_ptr<FormViewPresenter> presenterOf(const FormViewController& form) {
        return std::dynamic_pointer_cast<FormViewPresenter>(form.delegate());
    }
    // The toasts' texts over the whole window.
    std::string toasts() {
        std::vector<std::string> texts;
        textsUnder(*window, "vka_toast_view", false, texts);
        return joined(texts);
    }
    // Submits the form as its header's submit action does.
    void submit(const FormViewController& form) {
        // The advance task carries the refresh parameters of the state the presenter holds now, so
        // a submit needs a form that has already become ready. It returns once the task is
        // dispatched; the caller waits for the outcome.
        auto presenter = presenterOf(form);
        ASSERT_NE(presenter, nullptr);
        auto ready = presenter->readyState();
        ASSERT_NE(ready, nullptr);
        presenter->dispatch(orvane::FormTaskAdvance{ready->refreshParams(), true});
    }
    // Types into the text field of the cell labelled `label`.
    void typeInto(const std::shared_ptr<FormViewController>& form, const std::string& label,
                  const std::string& text) {
        // The keys are added to what the field already holds: "x" typed into a Name of "Ada
        // Lovelace" gives "Ada Lovelacex". The text is split into single bytes, so it has to be
        // ASCII.
        auto cell = cellLabelled<FormTextFieldCell>(form->rootCell(), label);
        ASSERT_NE(cell, nullptr);
        ASSERT_TRUE(cell->textField()->becomeFirstResponder());
        for (char key : text) {
            // The queue is drained after each key, so that the work one key posts there has run
            // before the next one is typed, as with a real keyboard.
            cell->textField()->insertText(std::string(1, key));
            drainMainQueue();
        }
    }
};

TEST_F(FormScreenIntegrationTest, TheFixtureFormOpensInTheDrawerWithACellPerKind) {
    auto form = openForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(DrawerViewController::shared()->header()->titleLabel()->text(),
              "New Order (O-1001) - Review");
    // The cell tree is compared as text, so a cell of another kind or in another place shows up as
    // a readable difference rather than as changed pixels.
    EXPECT_TRUE(matchesGoldenText(describeCells(form->rootCell()), "form_all_kinds.txt"));
}

TEST_F(FormScreenIntegrationTest, TheFormOfEveryKindAndItsValidationBannerLookAsDrawn) {
    ProgramIcons icons;
    // The 422 names .OrdName as the failing field. It answers the submit in the second half of the
    // test; the first picture is taken before any submit and shows the form without an error.
    caseApi->setAnswer(
        "PATCH", review,
        {422,
         R"({"errorClassification": "Validation fail", "localizedValue": "Fix the form",)"
         R"( "errorDetails": [{"message": "Error_Validation_Fail",)"
         R"( "localizedValue": "Name: Cannot be blank", "erroneousInputOutputIdentifier": "content",)"
         R"( "erroneousInputOutputFieldInPage": ".OrdName"}]})",
         {{"Content-Type", "application/json"}}});
    auto form = openForm();
    ASSERT_NE(form, nullptr);
    // The layout runs inside the condition, so that each round works with the heights the web
    // pages have reported so far. These pages load on their own time, hence the wait of up to 20
    // seconds.
    ASSERT_TRUE(pumpMainQueueUntil(
        [&] {
            window->layoutIfNeeded();
            return pagesRendered(*form->rootCell());
        },
        std::chrono::seconds{20}));
    // One more drain and layout after the last page is ready, so that the picture is taken with
    // the final heights.
    drainMainQueue();
    window->layoutIfNeeded();
    // Checked ahead of the picture, so that a form whose cells have not grown fails here with a
    // plain number instead of as a picture mismatch.
    ASSERT_GT(form->rootCell()->bounds().size.height, 844);
    {
        // The block ends this guard before the submit, so it covers the first comparison alone and
        // the guard on the window covers the second.
        TestPictures::PictureOnFailure guard(*form->rootCell(), "form-all-kinds");
        EXPECT_TRUE(TestPictures::matchesGolden(TestPictures::picture(*form->rootCell()),
                                                pictures / "form-all-kinds.png", {16, 0.003}));
    }
    submit(*form);
    // The error cell exists even while there is no error; having a superview is what tells that it
    // is shown.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return form->errorCell()->superview() != nullptr; }));
    drainMainQueue();
    TestPictures::PictureOnFailure guard(*window, "form-validation-banner");
    EXPECT_TRUE(TestPictures::matchesGolden(TestPictures::picture(*window),
                                            pictures / "form-validation-banner.png", {16, 0.003}));
}

// The focused field is moved above what covers the form's bottom: the software keyboard for a
// text field near the end, the picker board for the last picker.
TEST_F(FormScreenIntegrationTest, TheFocusedFieldLiesAboveTheKeyboardAndThePickerBoard) {
    auto form = openForm();
    ASSERT_NE(form, nullptr);
    window->layoutIfNeeded();
    // Converting to a null view gives window coordinates, so frames of views with different
    // parents can be compared directly.
    const auto inWindow = [](const UIView& view) {
        return view.convertRect(view.bounds(), nullptr);
    };
    // Taken before the keyboard comes up. Its top edge is the upper limit for both fields below: a
    // field scrolled past it would be clear of the keyboard but out of sight.
    const CGRect scroll = inWindow(*form->scrollView());

    auto reference = cellLabelled<FormTextFieldCell>(form->rootCell(), "Reference");
    ASSERT_NE(reference, nullptr);
    const auto field = reference->textField();
    // The field has to start in the part the keyboard will cover, or the checks below would pass
    // without the form having scrolled at all.
    ASSERT_GT(inWindow(*field).origin.y, window->bounds().size.height - UIKeyboard::height)
        << "the field starts where the keyboard will cover it";
    ASSERT_TRUE(field->becomeFirstResponder());
    drainMainQueue();
    window->layoutIfNeeded();
    const auto keyboard = UIKeyboard::frameInScreen();
    ASSERT_TRUE(keyboard.has_value());
    EXPECT_LE(inWindow(*field).origin.y + inWindow(*field).size.height, keyboard->origin.y);
    EXPECT_GE(inWindow(*field).origin.y, scroll.origin.y);
    // The keyboard is sent away first, so that the picker is measured against its own board and
    // not against a form still moved for the keyboard.
    field->resignFirstResponder();
    drainMainQueue();

    auto size = cellLabelled<FormPickerCell>(form->rootCell(), "Size");
    ASSERT_NE(size, nullptr);
    size->showPicker();
    // Time is moved past the board's opening before its state is expected to be shown and the
    // frames are compared.
    clock().advance(std::chrono::seconds(1));
    drainMainQueue();
    window->layoutIfNeeded();
    const auto& board = form->pickerBoard();
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->state(), FormPickerBoard::State::shown);
    const CGRect boardFrame = inWindow(*board->view());
    const CGRect picked = inWindow(*size->textField());
    EXPECT_LE(picked.origin.y + picked.size.height, boardFrame.origin.y);
    EXPECT_GE(picked.origin.y, scroll.origin.y);
}

TEST_F(FormScreenIntegrationTest, TheDrawerShowsInProgressUntilTheFormComes) {
    // Held before the case is created, so the server's answer cannot arrive before the in-progress
    // title has been looked at. The controller is already in the drawer by then, but without a
    // root cell; opening the gate lets the form come.
    auto gate = caseApi->hold("POST", "/cases");
    ASSERT_TRUE(start());
    createCase();
    const auto& drawer = DrawerViewController::shared();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return shownForm() != nullptr; }));
    EXPECT_EQ(drawer->header()->titleLabel()->text(), "In progress...");
    EXPECT_EQ(shownForm()->rootCell(), nullptr);
    gate->open();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return shownForm() && shownForm()->rootCell(); }));
    EXPECT_EQ(drawer->header()->titleLabel()->text(), "New Order (O-1001) - Review");
}

TEST_F(FormScreenIntegrationTest, AServerValidationShowsTheBannerAndOpensTheGroupsAroundTheField) {
    caseApi->setAnswer(
        "PATCH", review,
        {422,
         R"({"errorClassification": "Validation fail", "localizedValue": "Fix the form",)"
         R"( "errorDetails": [{"message": "Error_Validation_Fail",)"
         R"( "localizedValue": "Street: Cannot be blank",)"
         R"( "erroneousInputOutputIdentifier": "content",)"
         R"( "erroneousInputOutputFieldInPage": ".OrdStreet"}]})",
         {{"Content-Type", "application/json"}}});
    auto form = openForm();
    ASSERT_NE(form, nullptr);
    std::vector<std::shared_ptr<FormGroupCell>> groups;
    for (const auto& cell : cellsUnder(form->rootCell()))
        if (auto group = std::dynamic_pointer_cast<FormGroupCell>(cell))
            groups.push_back(group);
    // The fixture form has exactly two groups, and .OrdStreet lies inside both, so opening just
    // the inner or the outer one would fail the last two checks.
    ASSERT_EQ(groups.size(), 2u);
    // A header without a collapsible configuration counts as not collapsed, so the assertion after
    // the toggles also proves that both groups can collapse.
    const auto collapsed = [](const FormGroupCell& group) {
        const auto& config = group.headerView()->collapsibleConfig();
        return config && config->isCollapsed;
    };
    // A toggle collapses only a group that starts open. The assertion below catches a fixture in
    // which one of them starts closed, where the toggle would open it.
    for (const auto& group : groups)
        group->headerView()->toggleCollapsed();
    ASSERT_TRUE(collapsed(*groups[0]) && collapsed(*groups[1]));

    submit(*form);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return form->errorCell()->superview() != nullptr; }));
    drainMainQueue();
    // The server's texts, verbatim.
    const auto& banner = *form->errorCell()->bannerView();
    EXPECT_EQ(banner.titleLabel->text(), "Fix the form");
    EXPECT_EQ(banner.contentLabel->text(), "Street: Cannot be blank");
    EXPECT_FALSE(collapsed(*groups[0]));
    EXPECT_FALSE(collapsed(*groups[1]));
}

TEST_F(FormScreenIntegrationTest, UnsavedChangesAskBeforeTheDrawerCloses) {
    auto form = openForm();
    ASSERT_NE(form, nullptr);
    typeInto(form, "Name", "x");
    auto name = cellLabelled<FormTextFieldCell>(form->rootCell(), "Name");
    // Waits until the typed key has reached the field's state, so that there is a change to ask
    // about when the drawer is closed.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return name->fieldState()->value == "Ada Lovelacex"; }));
    auto presenter = presenterOf(*form);
    ASSERT_NE(presenter, nullptr);
    const auto& drawer = DrawerViewController::shared();
    // The question shown over the layout, once it is.
    const auto shownAlert = [&]() -> std::shared_ptr<UIAlertController> {
        // Two chains of presented controllers are searched, one from the root and one from the
        // layout, since the alert may hang on either. Null means no alert is up.
        for (std::shared_ptr<UIViewController> shown = root; shown;
             shown = shown->presentedViewController())
            if (auto alert = std::dynamic_pointer_cast<UIAlertController>(shown))
                return alert;
        for (auto shown = layout->presentedViewController(); shown;
             shown = shown->presentedViewController())
            if (auto alert = std::dynamic_pointer_cast<UIAlertController>(shown))
                return alert;
        return nullptr;
    };
    // The wait's own result is dropped on purpose: if no alert comes in time this returns null,
    // and the caller's assertion reports it.
    const auto ask = [&] {
        drawer->drawerHeaderDidTapClose(*drawer->header());
        pumpMainQueueUntil([&] { return shownAlert() != nullptr; });
        return shownAlert();
    };
    // Waits until the alert is gone after the tap. Otherwise the next ask could return the old
    // alert and pass without a new question.
    const auto answer = [&](const std::shared_ptr<UIAlertController>& alert, const char* title) {
        EXPECT_TRUE(alert->tapAction(title));
        pumpMainQueueUntil([&] { return shownAlert() == nullptr; });
    };

    auto first = ask();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->title(), "Unsaved changes");
    answer(first, "Cancel");
    drainMainQueue();
    // Cancel has to settle the question as well as keep the form: no decision stays pending, the
    // drawer stays up and the same controller is still shown.
    EXPECT_FALSE(presenter->hasPendingDismissDecision());
    EXPECT_NE(drawer->state(), DrawerViewController::State::dismissed);
    EXPECT_EQ(shownForm(), form);

    // A second tap, later: the engine drops a repeated task only within a short window.
    clock().advance(std::chrono::seconds{2});
    auto second = ask();
    ASSERT_NE(second, nullptr);
    answer(second, "Discard");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return shownForm() == nullptr; }));
}

// A server that answers a submit with an HTTP failure without its error details is reachable:
// the toast says so rather than that there is no connection.
TEST_F(FormScreenIntegrationTest, AnHTTPFailureOfASubmitToastsANetworkError) {
    caseApi->setAnswer("PATCH", review,
                       {500, "Internal Server Error", {{"Content-Type", "text/plain"}}});
    auto form = openForm();
    ASSERT_NE(form, nullptr);
    submit(*form);
    // An empty text means no toast yet, so the wait ends with the first one.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !toasts().empty(); }, std::chrono::seconds{20}));
    EXPECT_EQ(toasts(), "Network error");
    EXPECT_EQ(shownForm(), form);
}

TEST_F(FormScreenIntegrationTest, ACommunicationFailureToastsOverTheFormWhichStays) {
    auto form = openForm();
    ASSERT_NE(form, nullptr);
    // The toast names the server that could not be reached.
    const auto named = "No available connection to " + VKTServerName(*URL::make(server->url("/")));
    server.reset();  // every request is refused from now on
    submit(*form);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !toasts().empty(); }, std::chrono::seconds{20}));
    EXPECT_EQ(toasts(), named + ".");
    EXPECT_EQ(shownForm(), form);
    EXPECT_NE(form->rootCell(), nullptr);
    // A failed connection is told by the toast alone; the error cell is kept for validation
    // answers and must not be attached.
    EXPECT_EQ(form->errorCell()->superview(), nullptr);
}

// The server's checks of a submit: each failing one puts its message under its own field, and
// once they are fixed the submit ends the flow with the server's note.
TEST_F(FormScreenIntegrationTest, TheServersChecksLandOnTheirFieldsUntilASubmitPassesThem) {
    caseApi->useSubmitChecks("form_all_kinds_checks.json");
    auto form = openForm();
    ASSERT_NE(form, nullptr);
    // Starts textsUnder with the flag already true, so it gathers the labels of the whole cell,
    // the field's own label as well as a message under it.
    const auto shownUnder = [&](const char* label) {
        std::vector<std::string> texts;
        if (auto cell = cellLabelledAny(form->rootCell(), label))
            textsUnder(*cell, "", true, texts);
        return joined(texts);
    };
    // A failed assertion inside typeInto leaves just that helper, so the macro is needed to stop
    // the test too. The address has no @, and the two zeros are appended to the count and push it
    // over 100.
    ASSERT_NO_FATAL_FAILURE(typeInto(form, "Email", "ada.example.org"));
    ASSERT_NO_FATAL_FAILURE(typeInto(form, "Count", "00"));
    submit(*form);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return form->errorCell()->superview() != nullptr; }));
    drainMainQueue();
    EXPECT_NE(shownUnder("Email").find("Email: Enter an address with an @"), std::string::npos)
        << shownUnder("Email");
    EXPECT_NE(shownUnder("Count").find("Count: Enter at most 100"), std::string::npos)
        << shownUnder("Count");
    // Name passes the checks, so no message may appear under it; this would catch errors spread
    // over all fields.
    EXPECT_EQ(shownUnder("Name").find("Enter"), std::string::npos) << shownUnder("Name");
    EXPECT_EQ(shownForm(), form);

    // Appended to the address typed before, which now contains an @. The two deletions below take
    // exactly the two zeros off the count again.
    ASSERT_NO_FATAL_FAILURE(typeInto(form, "Email", "@qx"));
    auto count = cellLabelled<FormTextFieldCell>(form->rootCell(), "Count");
    ASSERT_NE(count, nullptr);
    ASSERT_TRUE(count->textField()->becomeFirstResponder());
    for (int i = 0; i < 2; ++i) {
        count->textField()->deleteBackward();
        drainMainQueue();
    }
    // Moves past the short window in which the engine drops a repeated task; without it the second
    // submit could be swallowed as a repeat of the first.
    clock().advance(std::chrono::seconds{2});
    submit(*form);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !toasts().empty(); }, std::chrono::seconds{20}));
    EXPECT_EQ(toasts(), "Thank you! Order O-1001 is on its way.");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return shownForm() == nullptr; }));
}

// The checks' answers, from the submitted content laid over the case's.
TEST(CaseApiSubmitChecks, AnswerWithTheFieldsThatFailThem) {
    const std::string checks = CaseApiServerModule::fixture("form_all_kinds_checks.json");
    const std::string document = CaseApiServerModule::caseWithForm("form_all_kinds.json");
    // Each body is laid over the case's own content. An empty one fails on .OrdEmail alone, so the
    // case's count passes as it stands. The limit is inclusive: 100 passes and 101 does not.
    // Numbers may come as JSON numbers or as text, and "many" fails because it is no number.
    const struct {
        const char* body;
        // The failing fields in the order the answer lists them; an empty list means that no
        // failure answer is expected.
        std::vector<std::string> failing;
    } cases[] = {
        {R"({"content": {}})", {".OrdEmail"}},
        {R"({"content": {"OrdEmail": "ada@qx", "OrdCount": 101}})", {".OrdCount"}},
        {R"({"content": {"OrdEmail": "ada", "OrdCount": "1200"}})", {".OrdEmail", ".OrdCount"}},
        {R"({"content": {"OrdEmail": "ada@qx", "OrdCount": "many"}})", {".OrdCount"}},
        {R"({"content": {"OrdEmail": "ada@qx", "OrdCount": "100"}})", {}},
        {R"({"content": {"OrdEmail": "ada@qx"}})", {}},
    };
    for (const auto& [body, failing] : cases) {
        const auto answer = CaseApiServerModule::failedChecks(checks, document, body);
        if (failing.empty()) {
            EXPECT_FALSE(answer) << body;
            continue;
        }
        ASSERT_TRUE(answer) << body;
        EXPECT_EQ(answer->status, 422);
        std::vector<std::string> named;
        // Kept in a named value, because the loop walks an array inside it; looping over the parse
        // result directly would leave the array dangling once the temporary is gone.
        const boost::json::value answered = boost::json::parse(answer->body);
        for (const auto& detail : answered.at("errorDetails").as_array())
            named.emplace_back(detail.at("erroneousInputOutputFieldInPage").as_string());
        // Comparing the vectors checks the order and the number of details too, so a field
        // reported twice fails.
        EXPECT_EQ(named, failing) << body;
    }
    // A body that is valid JSON but not an object is refused with 400, apart from the 422 that
    // reports failing fields.
    EXPECT_EQ(CaseApiServerModule::failedChecks(checks, document, "[1]")->status, 400);
}

TEST_F(FormScreenIntegrationTest, ASuggestedAddressPickedInTheDrawerBecomesTheFieldsPlace) {
    auto gazetteer = std::make_shared<GeocodingServerModule>();
    server->install(gazetteer);
    // A static setting shared by the whole process, which is why the last line of the test sets it
    // back to none.
    CLGeocoder::setServiceURL(URL::make(server->url(gazetteer->path())));
    auto form = openForm();
    ASSERT_NE(form, nullptr);
    auto cell = cellLabelled<FormLocationCell>(form->rootCell(), "Depot");
    ASSERT_NE(cell, nullptr);

    // The field's tap, as the finger gives it: its start and its end.
    std::shared_ptr<UITapGestureRecognizer> tap;
    for (const auto& view : cell->subviews())
        if (view->accessibilityIdentifier() == "vka_form_location_tap_area")
            for (const auto& recognizer : view->gestureRecognizers())
                tap = std::dynamic_pointer_cast<UITapGestureRecognizer>(recognizer);
    ASSERT_NE(tap, nullptr);
    ASSERT_TRUE(tap->tap());
    ASSERT_TRUE(drainMainQueue());
    // The tap has created the picker, and the drawer has to show this same controller as its
    // child.
    auto picker = cell->locationController();
    ASSERT_NE(picker, nullptr);
    const auto& drawer = DrawerViewController::shared();
    const auto& presenter = drawer->childPresenter();
    ASSERT_NE(presenter, nullptr);
    EXPECT_EQ(presenter->childController(), picker);

    const auto& search = picker->search();
    const auto& bar = picker->searchBar()->searchTextField();
    ASSERT_TRUE(bar->becomeFirstResponder());
    bar->setText("");
    for (const char key : std::string("dam"))
        bar->insertText(std::string(1, key));
    // Typing "dam" has to give exactly two suggestions. The row tapped below uses the same index
    // as the results, so row 1 is the "Damrak 1" just checked.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return search->searchResults().size() == 2; }));
    EXPECT_EQ(search->searchResults()[1].title, "Damrak 1");
    search->tableView()->tapRow(1);
    // The coordinates come some time after the row is tapped. The picker is left only once it has
    // them, so that there is a complete place to hand to the field.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return picker->coordinates().has_value(); }));

    drawer->popChild();
    const auto widget = std::dynamic_pointer_cast<orvane::view::LocationWidget>(cell->widget());
    ASSERT_NE(widget, nullptr);
    // The state keeps the place as one text, latitude, comma, longitude, next to the address in
    // value. Once it has arrived, the text field and the map's single annotation have to agree
    // with it.
    ASSERT_TRUE(
        pumpMainQueueUntil([&] { return widget->state()->coordinates == "52.3759,4.8975"; }));
    EXPECT_EQ(widget->state()->value, "Damrak 1");
    EXPECT_EQ(cell->textField()->text(), "Damrak 1");
    const auto& annotations = cell->map()->mapView()->annotations();
    ASSERT_EQ(annotations.size(), 1u);
    EXPECT_EQ(annotations[0]->title(), "Damrak 1");
    CLGeocoder::setServiceURL(std::nullopt);
}

}  // namespace
