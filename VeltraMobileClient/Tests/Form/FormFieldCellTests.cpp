/*
 * Drives form field cells made by the screen's own factory and checks traffic both ways: states
 * published to a widget must show in the cell's labels, inputs and visibility, and user input must
 * come back as intents recorded as text. The usual path is to make a widget and its cell, put the
 * cell on the screen, let the engine and the main queue run dry, then publish or type and compare.
 * Skipping those drains would compare against the state before. The locale, drawer, layout
 * direction and animation record are shared by the tests, so they are reset or cleared around use.
 * Labels and the option list are also tested without a cell.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "Orvane/Widgets/Model/FieldStates.h"
#include "Orvane/Widgets/Model/SelectableStates.h"
#include "Orvane/Widgets/Model/Widget.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIKeyboard.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Form/FormTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormAutocompleteCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormContainerCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormLabel.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormPhoneFieldCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormPickerBoard.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormPickerCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormPickers.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormSemanticLinkCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormSwitchCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormTextAreaCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormTextFieldCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListScreens.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/DrawerViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ApplicationLocaleManager.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/UI/LinkButton.h"

namespace {

using namespace form_test;
using namespace std::chrono_literals;
namespace view = orvane::view;

// Cells made by the form screen's own factory, shown in a window so that their inputs take the
// keyboard; every intent their widgets receive is spied.
class FormFieldCellTest : public VeltraTest {
  protected:
    // The screen's view takes the window's bounds, 390 by 844 points, so the cells are added to a
    // view of known size.
    FormFieldCellTest() {
        window->setRootViewController(form.screen);
        window->makeKeyAndVisible();
        form.screen->view()->setFrame(window->bounds());
    }
    // The locale manager is shared by the whole process, so a locale such as de-DE must not reach
    // the next test. This body runs before the members are destroyed, so work still queued finds
    // the engine and the screen alive.
    ~FormFieldCellTest() override {
        ApplicationLocaleManager::shared()->resetToDeviceSettings();
        drainMainQueue();
    }

    // The cell of the tree's widget, prepared and shown on the form screen.
    template <class Cell>
    std::shared_ptr<Cell> show(const WidgetTreeRef& tree) {
        auto widget = engine.makeWidget<view::Widget>(tree);
        // Kept so that a test can reach the newest widget as widgets.back(), and so that the
        // widget lives as long as the fixture.
        widgets.push_back(widget);
        auto cell = std::dynamic_pointer_cast<Cell>(form.screen->cellFactory()->createCell(widget));
        // ASSERT_NE needs a function that returns void. The failure is recorded here instead, and
        // the null return lets the caller's own ASSERT_NE end the test.
        EXPECT_NE(cell, nullptr);
        if (!cell)
            return nullptr;
        cell->setFrame(CGRect::make(0, 0, 390, 120));
        form.screen->view()->addSubview(cell);
        // The engine goes first, so that states it hands to the main queue are there when that
        // queue is drained.
        engine.drain();
        drainMainQueue();
        return cell;
    }
    // Types each character as its own key press, each in its own turn of the main queue.
    void typeKeys(UITextField& field, const std::vector<std::string>& keys) {
        for (const auto& key : keys) {
            field.insertText(key);
            // The reverse of the order in show(): a key press starts on the main queue and its
            // intent then goes to the engine.
            drainMainQueue();
            engine.drain();
        }
    }
    // The spied intents of a name ("SetValue"), in order.
    std::vector<std::string> intentsNamed(const std::string& name) const {
        std::vector<std::string> found;
        // The bracket belongs to the prefix, so a longer name that merely starts with the same
        // letters is not taken. An intent recorded without brackets, such as "Focus", is not found
        // this way.
        for (const auto& intent : *engine.intents)
            if (intent.rfind(name + "(", 0) == 0)
                found.push_back(intent);
        return found;
    }
    // Changes the locale by the notification the manager listens for. The manager must exist
    // before the post, because a notification is not kept for observers that come later.
    void useLocale(const std::string& identifier) {
        ApplicationLocaleManager::shared();  // observing from now on
        NotificationCenter::defaultCenter()->post(
            ApplicationLocaleManager::orvaneLocaleNotification, nullptr,
            {{ApplicationLocaleManager::orvaneLocaleKey, identifier}});
        drainMainQueue();
    }

    // Declared first and so destroyed last, after the widgets, the window and the screen that were
    // made with it.
    FormEngine engine;
    FormScreenInDrawer form;
    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 390, 844));
    std::vector<std::shared_ptr<view::Widget>> widgets;
};

// The durations of the animations recorded since the last look, which clears them.
std::vector<double> takeAnimations() {
    std::vector<double> durations;
    for (const auto& animation : UIView::recordedAnimations())
        durations.push_back(animation.duration);
    UIView::clearRecordedAnimations();
    return durations;
}

// Copies the widget's current state and changes only visibility and label, so the value stays as
// it was. The static_cast is unchecked: the widget must hold a TextState.
std::shared_ptr<const view::TextState> textState(const view::Widget& widget, bool visible,
                                                 std::string label) {
    auto state =
        std::make_shared<view::TextState>(static_cast<const view::TextState&>(*widget.state()));
    state->visible = visible;
    state->label = std::move(label);
    return state;
}

// Labels of one colour share their text's attributes: a change to one label's text leaves the
// others as they were.
TEST_F(FormFieldCellTest, LabelsOfOneColourKeepTheirOwnTextWhenOneIsChanged) {
    const UIColor labelColor = MobileTheme::current()->formField.labelColor;
    // Both at() and any_cast throw when the attribute is missing or is not a UIColor, so a label
    // without a colour fails the test instead of passing by accident.
    const auto colorOf = [](const FormLabel& label) {
        return std::any_cast<UIColor>(
            label.label()->attributedText()->attributes().at(NSForegroundColorAttributeName));
    };
    auto first = FormLabel::make(false);
    auto second = FormLabel::make(false);
    first->setState({.text = "qxFirst"});
    second->setState({.text = "qxSecond"});
    ASSERT_EQ(colorOf(*first), labelColor);
    ASSERT_EQ(colorOf(*second), labelColor);

    const UIColor red = UIColor::rgba(1, 0, 0);
    // A copy of the label's text; nothing changes on screen until setAttributedText hands it back.
    auto changed = *first->label()->attributedText();
    changed.addAttribute(NSForegroundColorAttributeName, red, {0, changed.length()});
    // A key the other labels lack, set on the first two characters only. It shows whether added
    // attributes, and not just changed values, spread to another label.
    changed.addAttribute(NSKernAttributeName, CGFloat(2), {0, 2});
    first->label()->setAttributedText(changed);
    EXPECT_EQ(colorOf(*first), red);
    EXPECT_EQ(colorOf(*second), labelColor);
    EXPECT_FALSE(second->label()->attributedText()->attributes().contains(NSKernAttributeName));

    // Made after the change, so it would show the red or the kerning if the attributes that new
    // labels start from had been altered. A size of 1 means that the colour is the only attribute.
    auto third = FormLabel::make(false);
    third->setState({.text = "qxThird"});
    EXPECT_EQ(colorOf(*third), labelColor);
    EXPECT_EQ(third->label()->attributedText()->attributes().size(), 1u);
    EXPECT_EQ(third->label()->attributedText()->string(), "qxThird");

    // The disabled colour is a second set of attributes; using it must leave the enabled label
    // above as it was.
    auto disabled = FormLabel::make(false);
    disabled->setState({.text = "qxDisabled", .disabled = true});
    EXPECT_EQ(colorOf(*disabled), MobileTheme::current()->formField.labelDisabledColor);
    EXPECT_EQ(colorOf(*third), labelColor);
}

// A field's cell is hidden at once when made for a hidden widget and draws the first state
// without an animation; afterwards a change of visibility animates over 0.15 s, before the new
// state is drawn inside a 0.35 s animation.
TEST_F(FormFieldCellTest, AFieldCellFollowsItsWidgetsVisibilityAndDrawsEachState) {
    struct Case {
        bool visible;
        bool visibleAfter;
        std::vector<double> animations;
    };
    // The 0.15 entry appears only where the two flags differ. Hidden to hidden still gives 0.35,
    // because a state is drawn even while its cell stays out of sight.
    const Case cases[] = {
        {true, true, {0.35}},
        {true, false, {0.15, 0.35}},
        {false, true, {0.15, 0.35}},
        {false, false, {0.35}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.visible << " then " << c.visibleAfter);
        // Made without show(), which drains the queues and would hide what the cell looks like
        // straight after it is made.
        auto widget = engine.makeWidget<view::Widget>(engine.spiedField<view::TextState>(
            1, "qxValue", [&](view::TextState& state) { state.visible = c.visible; }));
        auto cell = std::dynamic_pointer_cast<FormTextFieldCell>(
            form.screen->cellFactory()->createCell(widget));
        ASSERT_NE(cell, nullptr);
        // Checked before any drain: visibility must come from the widget at creation and not from
        // the first delivered state, or a hidden field would flash up.
        EXPECT_EQ(cell->isHidden(), !c.visible);
        form.screen->view()->addSubview(cell);
        // Cleared after the cell joins the screen, so the record holds only what the delivery of
        // the first state adds.
        UIView::clearRecordedAnimations();
        engine.drain();
        drainMainQueue();
        EXPECT_EQ(cell->label()->state().text, "qxField1");
        EXPECT_EQ(cell->textField()->text(), "qxValue");
        EXPECT_EQ(takeAnimations(), std::vector<double>{});

        engine.publish(widget, textState(*widget, c.visibleAfter, "qxRenamed"));
        drainMainQueue();
        EXPECT_EQ(cell->isHidden(), !c.visibleAfter);
        EXPECT_EQ(cell->label()->state().text, "qxRenamed");
        // Compares order as well as durations: for shown to hidden, {0.15, 0.35} means that
        // visibility moved first. Taking the record also empties it for the next case.
        EXPECT_EQ(takeAnimations(), c.animations);
        cell->removeFromSuperview();
    }
}

// A released cell's subscription ends with it: its widget's later states reach the cell that
// lives and nothing of the one that is gone.
TEST_F(FormFieldCellTest, AReleasedCellHearsNothingMoreOfItsWidget) {
    // Two cells share one widget, so the end of one subscription can be told apart from the end of
    // the widget's whole scope.
    auto widget = engine.makeWidget<view::Widget>(engine.spiedField<view::TextState>(1, "qxValue"));
    auto kept = std::dynamic_pointer_cast<FormTextFieldCell>(
        form.screen->cellFactory()->createCell(widget));
    auto released = std::dynamic_pointer_cast<FormTextFieldCell>(
        form.screen->cellFactory()->createCell(widget));
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(released, nullptr);
    form.screen->view()->addSubview(kept);
    form.screen->view()->addSubview(released);
    engine.drain();
    drainMainQueue();
    // Each cell's subscription is a collection running in the widget's scope.
    auto& scope = widget->viewModel()->scope();
    // Counted while both cells are listening, as the base for the comparison after one has gone.
    const std::size_t listening = scope.activeTaskCount();
    std::weak_ptr<FormTextFieldCell> gone = released;
    released->removeFromSuperview();
    released.reset();
    // The superview and the local pointer were the known owners. If a running task or a callback
    // held the cell strongly, it would still be alive here and the test would stop.
    ASSERT_TRUE(gone.expired());
    // The collection's end has to be processed before the tasks are counted again.
    engine.drain();
    drainMainQueue();
    // Exactly one less: the released cell's task has ended and the kept cell's still runs.
    EXPECT_EQ(scope.activeTaskCount(), listening - 1);

    for (const char* label : {"qxRenamed", "qxAgain"}) {
        engine.publish(widget, textState(*widget, true, label));
        drainMainQueue();
        EXPECT_EQ(kept->label()->state().text, label);
    }
    kept->removeFromSuperview();
}

// Cells made inside the delivery of their container's state (as a form's are) follow the same
// rules: a hidden field is hidden and every field drawn at once, and a change animates.
TEST_F(FormFieldCellTest, CellsMadeByTheirContainerFollowVisibilityAndStates) {
    auto shown = engine.fieldTree(2);
    auto hidden = engine.spiedField<view::TextState>(
        3, "", [](view::TextState& state) { state.visible = false; });
    auto root = engine.makeWidget<view::ViewWidget>(
        engine.nestedTree(1, engine.viewState({2, 3}), {shown, hidden}));
    // Only the container's cell is asked for here. The cells of fields 2 and 3 come into being
    // during the drain below, when the container receives its state.
    auto container = form.screen->cellFactory()->createCell(root);
    form.screen->view()->addSubview(container);
    UIView::clearRecordedAnimations();
    engine.drain();
    drainMainQueue();
    // The container cell is held by `container`, so its stack view stays usable after the cast's
    // temporary pointer is gone.
    const auto& rows = std::static_pointer_cast<FormContainerCell>(container)->stackView();
    ASSERT_EQ(rows->arrangedSubviews().size(), 2u);
    auto first = std::dynamic_pointer_cast<FormTextFieldCell>(rows->arrangedSubviews()[0]);
    auto second = std::dynamic_pointer_cast<FormTextFieldCell>(rows->arrangedSubviews()[1]);
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->isHidden());
    EXPECT_TRUE(second->isHidden());
    EXPECT_EQ(first->label()->state().text, "qxField2");
    EXPECT_EQ(second->label()->state().text, "qxField3");
    EXPECT_EQ(takeAnimations(), std::vector<double>{});

    // This local name hides the fixture's member. The children follow the order {2, 3} of the view
    // state, so index 1 is the hidden field 3.
    const auto widgets = root->children();
    engine.publish(widgets[1], textState(*widgets[1], true, "qxShown"));
    drainMainQueue();
    EXPECT_FALSE(second->isHidden());
    EXPECT_EQ(second->label()->state().text, "qxShown");
    // The preprocessor would split the braces at their comma, so the vector stands in parentheses.
    EXPECT_EQ((takeAnimations()), (std::vector<double>{0.15, 0.35}));
}

// While the application is stopped a new cell takes its widget's visibility at once but draws
// no state; once the application starts it draws the state then current, without an animation.
TEST_F(FormFieldCellTest, ACellMadeWhileTheApplicationIsStoppedDrawsItsFirstStateOnStart) {
    auto widget = engine.makeWidget<view::Widget>(engine.spiedField<view::TextState>(
        1, "qxValue", [](view::TextState& state) { state.visible = false; }));
    // Stopped before the cell exists, so that no state can slip through between its creation and
    // the stop.
    engine.harness.lifecycle->stop();
    engine.drain();
    auto cell = std::dynamic_pointer_cast<FormTextFieldCell>(
        form.screen->cellFactory()->createCell(widget));
    ASSERT_NE(cell, nullptr);
    form.screen->view()->addSubview(cell);
    engine.drain();
    drainMainQueue();
    EXPECT_TRUE(cell->isHidden());
    // An empty optional means that no state was ever drawn; the default label would have read
    // "qxField1".
    EXPECT_EQ(cell->label()->state().text, std::nullopt);
    // The widget's state moves on while the application is stopped, so that the first state and
    // the current one differ when it starts again.
    engine.publish(widget, textState(*widget, false, "qxLater"));
    drainMainQueue();
    EXPECT_EQ(cell->label()->state().text, std::nullopt);
    UIView::clearRecordedAnimations();

    engine.harness.lifecycle->start();
    engine.drain();
    drainMainQueue();
    // "qxLater" shows that the cell takes the current state and does not stay with the one from
    // its creation. The empty animation list below shows that this counts as a first drawing and
    // not as a change.
    EXPECT_EQ(cell->label()->state().text, "qxLater");
    EXPECT_EQ(takeAnimations(), std::vector<double>{});
    EXPECT_TRUE(cell->isHidden());
}

// The helper line under the input shows the helper text, an error's message in its place, and
// leaves the view when neither is left.
TEST_F(FormFieldCellTest, TheHelperLineShowsTheHelperTextOrTheErrorAndLeavesWithoutThem) {
    struct Step {
        std::string helperText;
        orvane::view::FieldStateError error;
        std::optional<std::string> shown;
    };
    // The steps run on one cell and build on each other. The third replaces a helper text already
    // shown, the fourth must remove the line again, and the fifth must bring it back after
    // removal.
    const Step steps[] = {
        {"", orvane::view::FieldStateError::none(), std::nullopt},
        {"qxHelp", orvane::view::FieldStateError::none(), "qxHelp"},
        {"qxHelp", orvane::view::FieldStateError::remoteValidation("qxWrong"), "qxWrong"},
        {"", orvane::view::FieldStateError::none(), std::nullopt},
        {"qxAgain", orvane::view::FieldStateError::none(), "qxAgain"},
    };
    auto cell = show<FormTextFieldCell>(engine.spiedField<view::TextState>(1));
    ASSERT_NE(cell, nullptr);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.helperText);
        // Each step starts from a copy of the state last published, so only the helper text and
        // the error differ.
        auto state = std::make_shared<view::TextState>(
            static_cast<const view::TextState&>(*widgets.back()->state()));
        state->helperText = step.helperText;
        state->error = step.error;
        engine.publish(widgets.back(), state);
        drainMainQueue();
        const auto& label = cell->helperTextLabel();
        // The pointer may be null, so it is tested first. A label that still has its text but has
        // left the helper view counts as not shown.
        const bool inView = label && label->superview() == cell->helperTextView();
        EXPECT_EQ(inView, step.shown.has_value());
        if (step.shown) {
            EXPECT_EQ(label->text(), step.shown);
        }
    }
}

TEST_F(FormFieldCellTest, ADecimalTypedWithTheLocalesCommaIsSentInTheModelFormat) {
    // The locale is switched before the cell is made, so the cell works with the comma from its
    // first key on.
    useLocale("de-DE");
    ASSERT_EQ(ApplicationLocaleManager::shared()->preferedDecimalSeparator(), ",");
    auto cell = show<FormTextFieldCell>(engine.spiedField<view::DecimalState>(1));
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(cell->textField()->becomeFirstResponder());
    // The six keys leave "1234,5" in the field, without grouping, while the intent carries 1234.5.
    // What the user sees and what the engine gets are therefore checked apart.
    typeKeys(*cell->textField(), {"1", "2", "3", "4", ",", "5"});
    engine.drain();
    // Earlier keys may have sent values of their own on the way, so only the last intent is
    // compared.
    const auto values = intentsNamed("SetValue");
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.back(), "SetValue(value=1234.5)");
    EXPECT_EQ(cell->textField()->text(), "1234,5");
}

TEST_F(FormFieldCellTest, ASwitchSendsTrueAndFalse) {
    auto cell = show<FormSwitchCell>(engine.spiedField<view::CheckboxState>(1, "true"));
    ASSERT_NE(cell, nullptr);
    const auto& toggle = cell->uiSwitch();
    EXPECT_TRUE(toggle->isOn());
    // The switch starts on, so false comes first; both steps are then real changes.
    for (bool on : {false, true}) {
        toggle->setOn(on);
        // Setting a UISwitch from code sends no valueChanged action, so the test sends the one a
        // tap would cause.
        toggle->sendActions(UIControlEvent::valueChanged);
    }
    engine.drain();
    EXPECT_EQ(intentsNamed("SetValue"),
              (std::vector<std::string>{"SetValue(value=false)", "SetValue(value=true)"}));
}

TEST_F(FormFieldCellTest, APickedDateTimeIsSentAsItsUTCMinute) {
    auto cell = show<FormPickerCell>(engine.spiedField<view::DateTimeState>(1));
    ASSERT_NE(cell, nullptr);
    cell->showPicker();
    const auto board = form.screen->pickerBoard();
    ASSERT_NE(board, nullptr);
    // The board holds its picker by a general type, and the cast also checks that a date-time
    // field was given the date picker.
    auto picker = std::dynamic_pointer_cast<FormDatePicker>(board->picker());
    ASSERT_NE(picker, nullptr);
    // 2026-12-24 09:30:42 UTC: the seconds go.
    picker->datePicker()->setDate(std::chrono::system_clock::time_point(1798104642s));
    // Stands for the user's confirmation; setting the date above is only the choice in the picker.
    board->select();
    engine.drain();
    const auto values = intentsNamed("SetValue");
    ASSERT_FALSE(values.empty());
    // The 42 seconds are cut and not rounded, since rounding would give 09:31. The seconds and
    // milliseconds are still written out, as zeros.
    EXPECT_EQ(values.back(), "SetValue(value=2026-12-24T09:30:00.000Z)");
}

TEST_F(FormFieldCellTest, TheLengthLimitCountsAnEmojiWithItsModifierOnce) {
    auto cell = show<FormTextAreaCell>(engine.spiedField<view::TextAreaState>(
        1, "", [](view::TextAreaState& state) { state.maxLength = 10; }));
    ASSERT_NE(cell, nullptr);
    const auto& area = cell->textArea();
    ASSERT_TRUE(area->becomeFirstResponder());
    // Nine digits and the emoji make exactly 10, so the "x" is refused. The emoji is two code
    // points; counted one by one they would bring the total to 11 and the emoji itself would not
    // fit.
    for (const char* key :
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "x"})
        area->insertText(key);
    EXPECT_EQ(area->typedText(), "123456789\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");
    // The counter must use the same way of counting as the limit, or it would read 11 here.
    EXPECT_EQ(cell->lengthLabel()->text(), "10 of 10");
}

TEST_F(FormFieldCellTest, TextTypedWhileAnOlderStateArrivesStays) {
    auto cell = show<FormTextFieldCell>(engine.spiedField<view::TextState>(1, "ab"));
    ASSERT_NE(cell, nullptr);
    // The field must have the keyboard: being edited is what makes the cell keep its own text
    // below.
    ASSERT_TRUE(cell->textField()->becomeFirstResponder());
    typeKeys(*cell->textField(), {"c", "d"});
    // The engine's echo of the first key press comes after the second one.
    auto echo = std::make_shared<view::TextState>(
        static_cast<const view::TextState&>(*widgets.back()->state()));
    // The field reads "abcd" by now, so "abc" is a value the user has already typed past. Drawing
    // it would swallow the "d".
    echo->value = "abc";
    engine.publish(widgets.back(), echo);
    EXPECT_EQ(cell->textField()->text(), "abcd");
    // Away from the keyboard, the engine's value shows.
    cell->textField()->resignFirstResponder();
    // A new object, so that the state already published is not altered through the pointer still
    // held here.
    echo = std::make_shared<view::TextState>(*echo);
    echo->value = "abcde";
    engine.publish(widgets.back(), echo);
    EXPECT_EQ(cell->textField()->text(), "abcde");
}

TEST_F(FormFieldCellTest, APhoneNumberTypedWhileAnOlderStateArrivesStays) {
    auto cell = show<FormPhoneFieldCell>(
        engine.spiedField<view::PhoneState>(1, "+3161", [](view::PhoneState& state) {
            state.countryCode = "+31";
            state.domesticNumber = "61";
        }));
    ASSERT_NE(cell, nullptr);
    // The country code goes to the left field and the domestic number to the right one; the two
    // are compared separately throughout.
    EXPECT_EQ(cell->leftField()->text(), "+31");
    EXPECT_EQ(cell->rightField()->text(), "61");
    ASSERT_TRUE(cell->rightField()->becomeFirstResponder());
    typeKeys(*cell->rightField(), {"2", "3"});
    auto echo = std::make_shared<view::PhoneState>(
        static_cast<const view::PhoneState&>(*widgets.back()->state()));
    // Both halves differ from what is shown: "612" lacks the last key and "+44" is another country
    // code. A cell that held back the whole state during editing would still show "+31" on the
    // left.
    echo->value = "+44612";
    echo->countryCode = "+44";
    echo->domesticNumber = "612";
    engine.publish(widgets.back(), echo);
    // The field being edited keeps the newer input; the other one follows the engine.
    EXPECT_EQ(cell->rightField()->text(), "6123");
    EXPECT_EQ(cell->leftField()->text(), "+44");
}

TEST_F(FormFieldCellTest, TheAutocompleteFiltersOnceATenthOfASecondAfterTheLastKey) {
    auto cell = show<FormAutocompleteCell>(
        engine.spiedField<view::AutoCompleteState>(1, "", [](view::AutoCompleteState& state) {
            state.options = {{"AMS", "Amsterdam"}, {"BER", "Berlin"}};
        }));
    ASSERT_NE(cell, nullptr);
    // The list is not opened; the test writes to the source's search text as the search field
    // would.
    auto source = cell->makeDataSource();
    for (const char* text : {"B", "Be", "Ber"}) {
        source->searchText.set(text);
        // The clock is the test's own, so nothing really waits. The keys fall at 0, 50 and 100 ms
        // and the loop ends at 150 ms. "B" is then more than 100 ms old but sends nothing, because
        // each later key restarts the delay.
        clock().advance(50ms);
        drainMainQueue();
    }
    engine.drain();
    EXPECT_TRUE(intentsNamed("Filter").empty());
    // Now at 200 ms, exactly 100 ms after "Ber" was set.
    clock().advance(50ms);
    drainMainQueue();
    engine.drain();
    EXPECT_EQ(intentsNamed("Filter"), std::vector<std::string>{"Filter(filter=Ber)"});

    // A pick clears the filter and sends the option's key.
    engine.intents->clear();
    source->onClose({"Berlin", std::nullopt, "BER"});
    // The clock stands still here, so the empty filter goes out without the delay that typed text
    // has.
    engine.drain();
    EXPECT_EQ(intentsNamed("Filter"), std::vector<std::string>{"Filter(filter=)"});
    // The key "BER" is sent, not the title "Berlin" that the user sees.
    EXPECT_EQ(intentsNamed("SetValue"), std::vector<std::string>{"SetValue(value=BER)"});
}

// The option list opens inside the shared drawer; a tapped option clears the filter, sends its
// key and, as the list goes, unfocuses the field; the drawer's back button sends no value.
TEST_F(FormFieldCellTest, APickedOptionClearsTheFilterSendsItsKeyAndUnfocusesTheField) {
    auto cell = show<FormAutocompleteCell>(
        engine.spiedField<view::AutoCompleteState>(1, "", [](view::AutoCompleteState& state) {
            state.label = "City";
            state.options = {{"AMS", "Amsterdam"}, {"BER", "Berlin"}};
        }));
    ASSERT_NE(cell, nullptr);
    SharedDrawerShown shown;
    const auto& drawer = DrawerViewController::shared();
    // Looked up anew at each call, so the answer turns null once the list has left the drawer.
    const auto list = [] { return SharedDrawerShown::child<FormAutocompleteView>(); };
    // Keeps the three kinds of intent in one list, so that their order relative to each other can
    // be checked. The prefixes have no bracket, so Unfocus is found whether or not it is recorded
    // with arguments.
    const auto sent = [&] {
        std::vector<std::string> names;
        for (const auto& intent : *engine.intents)
            if (intent.rfind("Filter", 0) == 0 || intent.rfind("SetValue", 0) == 0 ||
                intent.rfind("Unfocus", 0) == 0)
                names.push_back(intent);
        return names;
    };

    cell->showAutocomplete();
    drainMainQueue();
    engine.drain();
    ASSERT_NE(list(), nullptr);
    EXPECT_EQ(list()->title(), "City");
    // Compared as a whole string, so "Unfocus" is not counted.
    EXPECT_EQ(std::count(engine.intents->begin(), engine.intents->end(), "Focus"), 1);
    engine.intents->clear();
    // Rows are counted from 0, so row 1 is Berlin.
    list()->selectRow(1);
    drainMainQueue();
    engine.drain();
    const auto picked = sent();
    // An ASSERT, because the lines below index into the vector.
    ASSERT_EQ(picked.size(), 3u);
    EXPECT_EQ(picked[0], "Filter(filter=)");
    EXPECT_EQ(picked[1], "SetValue(value=BER)");
    EXPECT_EQ(picked[2].rfind("Unfocus", 0), 0u);
    EXPECT_EQ(list(), nullptr);

    // Back without a choice: only the unfocus.
    cell->showAutocomplete();
    drainMainQueue();
    // Whatever opening the list has sent is dropped, so the rest is the answer to the back button
    // alone.
    engine.intents->clear();
    drawer->popChild();
    drainMainQueue();
    engine.drain();
    const auto back = sent();
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].rfind("Unfocus", 0), 0u);
}

// A semantic link reads as a link: at the field's leading edge (the right one in a right-to-left
// language), in the link colour while it can be followed and in the text colour otherwise.
TEST_F(FormFieldCellTest, ASemanticLinkSitsAtTheLeadingEdgeInItsColour) {
    // Kept in a variable so that what current() returns outlives the reference taken from it on
    // the next line.
    const auto current = MobileTheme::current();
    const auto& theme = current->semanticLink;
    struct Case {
        const char* name;
        UIUserInterfaceLayoutDirection direction;
        bool clickable;
        UIColor color;
    };
    const Case cases[] = {
        {"link", UIUserInterfaceLayoutDirection::leftToRight, true, theme.linkColor},
        {"text", UIUserInterfaceLayoutDirection::leftToRight, false, theme.textColor},
        {"right to left", UIUserInterfaceLayoutDirection::rightToLeft, true, theme.linkColor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the cell is made, so the cell is built and laid out in the direction under
        // test.
        UIApplication::shared()->setUserInterfaceLayoutDirection(c.direction);
        auto cell = show<FormSemanticLinkCell>(engine.spiedField<view::SemanticLinkState>(
            1, "O-1000", [&c](view::SemanticLinkState& state) {
                state.text = "O-1000";
                state.clickable = c.clickable;
            }));
        ASSERT_NE(cell, nullptr);
        // The frames are read straight away, so the layout must not wait for a later pass.
        cell->layoutIfNeeded();
        const auto& button = cell->button();
        const auto label = button->titleLabelIfMade();
        ASSERT_NE(label, nullptr);
        const CGRect title = label->frame();
        // A title as wide as its button would touch both edges and pass in either direction; less
        // than half the width makes the edge checks mean something.
        ASSERT_GT(button->bounds().size.width, 2 * title.size.width);
        if (c.direction == UIUserInterfaceLayoutDirection::rightToLeft) {
            // In a right-to-left layout the title's right end, its x plus its width, must meet the
            // button's right edge.
            EXPECT_DOUBLE_EQ(title.origin.x + title.size.width, button->bounds().size.width);
        } else {
            EXPECT_DOUBLE_EQ(title.origin.x, 0);
        }
        EXPECT_EQ(label->textColor(), c.color);
        EXPECT_EQ(label->font(), theme.textFont);
        cell->removeFromSuperview();
    }
    // The application object is shared, so the direction is put back for the tests that follow.
    UIApplication::shared()->setUserInterfaceLayoutDirection(
        UIUserInterfaceLayoutDirection::leftToRight);
}

// Of 20 options, rows 19 and 20 ask for more as they come into view, unless a load runs; the
// rows before them never do.
TEST_F(FormFieldCellTest, TheLastTwoRowsOfTheOptionListAskForMore) {
    struct Case {
        std::size_t row;  // counted from 1
        bool loading;
        bool asks;
    };
    // Row 18 is the last that must stay silent and row 19 the first that asks. Rows 19 and 20 come
    // again with a load running, where the same positions must not ask twice.
    for (const Case& c : {Case{1, false, false}, Case{18, false, false}, Case{19, false, true},
                          Case{20, false, true}, Case{19, true, false}, Case{20, true, false}}) {
        SCOPED_TRACE(std::to_string(c.row) + (c.loading ? " loading" : ""));
        auto source = std::make_shared<FormAutocompleteDataSource>();
        std::vector<FormAutocompleteOption> options;
        for (int i = 1; i <= 20; ++i)
            options.push_back({"City " + std::to_string(i), std::nullopt, "C" + std::to_string(i)});
        // Options and loading flag are set before the list is made, so it starts out with all 20
        // rows.
        source->options.set(options);
        source->isLoading.set(c.loading);
        int asked = 0;
        source->loadMoreDataCallback = [&asked] { ++asked; };
        auto list = FormAutocompleteView::make(source);
        // The rows here count from 0, so the case's row 19 is passed as 18.
        list->rowDidAppear(c.row - 1);
        EXPECT_EQ(asked, c.asks ? 1 : 0);
    }
}

// The view under `view` (itself included) with the accessibility identifier; null when none.
std::shared_ptr<UIView> fieldCellViewWithIdentifier(const std::shared_ptr<UIView>& view,
                                                    const std::string& identifier) {
    // Depth first, a view before its subviews, so the outermost match in the earliest branch wins.
    // `view` must not be null.
    if (view->accessibilityIdentifier() == identifier)
        return view;
    for (const auto& subview : view->subviews())
        if (auto found = fieldCellViewWithIdentifier(subview, identifier))
            return found;
    return nullptr;
}

// The option list spans the drawer: its search field, while the cancel button hides, and each
// option row are as wide as the screen less 16 points on either side.
TEST_F(FormFieldCellTest, TheOptionListAndItsSearchFieldSpanTheDrawer) {
    auto cell = show<FormAutocompleteCell>(
        engine.spiedField<view::AutoCompleteState>(1, "", [](view::AutoCompleteState& state) {
            state.label = "City";
            state.options = {{"AMS", "Amsterdam"}, {"BER", "Berlin"}};
        }));
    ASSERT_NE(cell, nullptr);
    SharedDrawerShown shown;
    cell->showAutocomplete();
    drainMainQueue();
    engine.drain();
    const auto list = SharedDrawerShown::child<FormAutocompleteView>();
    ASSERT_NE(list, nullptr);
    drainMainQueue();
    list->view()->layoutIfNeeded();
    const CGFloat width = list->view()->bounds().size.width;
    // Fixes the base of the sums below: 390 less 16 on both sides leaves 358 for the search
    // field's holder and for the rows.
    ASSERT_EQ(width, 390);
    const auto field = fieldCellViewWithIdentifier(list->view(), "vka_autocomplete_search");
    ASSERT_TRUE(field && field->superview());
    // The width is measured on the view that holds the search field, not on the field, which may
    // be narrower inside it.
    EXPECT_EQ(field->superview()->frame().size.width, width - 32);
    const auto rows = list->rows();
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& row : rows)
        EXPECT_EQ(row->frame().size.width, width - 32);
}

}  // namespace
