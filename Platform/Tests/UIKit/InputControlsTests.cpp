// The input controls of forms: text fields and text views offer each change to their delegate
// before taking it, switches flip on a tap, picker wheels turn to the row tapped and date wheels
// step within their limits.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UIKit/UIDatePicker.h"
#include "Platform/UIKit/UIKeyInput.h"
#include "Platform/UIKit/UIPickerView.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UISwitch.h"
#include "Platform/UIKit/UITextField.h"
#include "Platform/UIKit/UITextView.h"
#include "Platform/UIKit/UITouch.h"
#include "Platform/UIKit/UIWindow.h"

namespace {

using namespace std::chrono_literals;

// A tap at a point of the window.
void tap(UIWindow& window, CGPoint at) {
    // One touch object carries both phases, so the window sees a single finger go down and come up
    // at the same point. Sending two separate touches would leave the first one without an end.
    auto touch = std::make_shared<UITouch>();
    touch->setLocationInWindow(at);
    touch->setPhase(UITouchPhase::began);
    window.sendEvent(UIEvent{{touch}});
    touch->setPhase(UITouchPhase::ended);
    touch->setTimestamp(0.1);
    window.sendEvent(UIEvent{{touch}});
}

// Records what a text field's delegate is asked and refuses what `refuse` names.
struct FieldDelegate : UITextFieldDelegate {
    // Each offer is written down before it is answered, so refused ones show up in the record too.
    bool textFieldShouldChangeCharacters(UITextField&, NSRange range,
                                         const std::string& replacement) override {
        // Written as location, plus sign, length, colon, replacement. A deletion has nothing after
        // the colon: taking two units at 1 gives "1+2:".
        offered.push_back(std::to_string(range.location) + "+" + std::to_string(range.length) +
                          ":" + replacement);
        return replacement != refuse;
    }
    // Counts the question whatever the answer, so a test can tell a refused return from one that
    // was not asked about.
    bool textFieldShouldReturn(UITextField&) override {
        ++returns;
        return allowReturn;
    }
    std::vector<std::string> offered;
    // Compared with the whole replacement, so only an insertion of exactly this text is refused.
    // An empty replacement, which is a deletion, passes.
    std::string refuse = "!";
    int returns = 0;
    bool allowReturn = true;
};

// Every test gets its own fixture, and with it its own window of 390 by 844 points. Views are
// placed straight in that window, so a tap's coordinates can be worked out from their frames.
struct InputControls : ::testing::Test {
    // The window's initializer has run by the time this body does, as members are built before it.
    InputControls() { window->makeKeyAndVisible(); }
    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 390, 844));
};

TEST_F(InputControls, ATextFieldOffersEachChangeInUTF16UnitsAndKeepsWhatItsDelegateRefuses) {
    auto field = UITextField::make();
    field->setFrame(CGRect::make(0, 0, 200, 40));
    window->addSubview(field);
    auto delegate = std::make_shared<FieldDelegate>();
    field->setDelegate(delegate);
    // Both counters are captured by reference in the handlers below, so they must be declared in
    // the test body and outlive every key pressed in it.
    int changes = 0, exits = 0;
    field->addTarget(window, "changed", UIControlEvent::editingChanged,
                     [&](UIControl&) { ++changes; });
    field->addTarget(window, "exit", UIControlEvent::editingDidEndOnExit,
                     [&](UIControl&) { ++exits; });
    // An assertion rather than an expectation: without the keyboard focus none of the typing below
    // would mean anything.
    ASSERT_TRUE(field->becomeFirstResponder());

    // An emoji is two UTF-16 units, so the next key goes in at 3.
    field->insertText("a");
    field->insertText("\U0001F600");
    field->insertText("!");
    // The refused key left both the text and the insertion point alone, so this one is offered at
    // 3 as well.
    field->insertText("b");
    EXPECT_EQ(delegate->offered,
              (std::vector<std::string>{"0+0:a", "1+0:\U0001F600", "3+0:!", "3+0:b"}));
    EXPECT_EQ(field->text(), "a\U0001F600b");
    // Four keys were offered and one refused. The change event follows only the three that altered
    // the text.
    EXPECT_EQ(changes, 3);

    // A backspace takes the whole emoji once the letter after it is gone.
    field->deleteBackward();
    // The emoji fills units 1 and 2, so the deletion is offered as one range of length 2. Taking a
    // single unit would leave half of a surrogate pair behind.
    field->deleteBackward();
    EXPECT_EQ(delegate->offered.back(), "1+2:");
    EXPECT_EQ(field->text(), "a");

    // The return key is the delegate's to allow.
    delegate->allowReturn = false;
    field->pressReturn();
    // The refusal stops the exit event, though the delegate was asked.
    EXPECT_EQ(exits, 0);
    delegate->allowReturn = true;
    field->pressReturn();
    EXPECT_EQ(exits, 1);
    // Two questions for one exit: the delegate is asked at each press.
    EXPECT_EQ(delegate->returns, 2);
}

TEST_F(InputControls, SideViewsShowAsTheirModesSayAndNarrowTheText) {
    auto field = UITextField::make();
    field->setFrame(CGRect::make(0, 0, 200, 40));
    window->addSubview(field);
    auto left = UIView::make(CGRect::make(0, 0, 30, 20));
    auto right = UIView::make(CGRect::make(0, 0, 24, 24));
    field->setLeftView(left);
    field->setLeftViewMode(UITextFieldViewMode::always);
    field->setRightView(right);
    field->setRightViewMode(UITextFieldViewMode::whileEditing);
    // Laid out by hand, so that the checks do not depend on when the window next does it.
    field->layoutSubviews();
    EXPECT_EQ(left->superview().get(), field.get());
    // Its mode asks for editing and the field is not being edited yet, so the view stays out of
    // the hierarchy and takes no room.
    EXPECT_EQ(right->superview(), nullptr);
    EXPECT_EQ(field->textRect(field->bounds()).origin.x, 30);
    // The left view's 30 points come off the width: 200 - 30 = 170.
    EXPECT_EQ(field->textRect(field->bounds()).size.width, 170);

    ASSERT_TRUE(field->becomeFirstResponder());
    field->layoutSubviews();
    EXPECT_EQ(right->superview().get(), field.get());
    // The right view ends at the field's edge: 200 - 24 = 176.
    EXPECT_EQ(field->rightViewRect(field->bounds()).origin.x, 176);
    // Both side views now narrow the text: 200 - 30 - 24 = 146.
    EXPECT_EQ(field->editingRect(field->bounds()).size.width, 146);
}

struct TextViewDelegate : UITextViewDelegate {
    // Only an insertion that is exactly "x" is refused. A longer text with an x in it would pass.
    bool textViewShouldChangeText(UITextView&, NSRange, const std::string& text) override {
        return text != "x";
    }
    void textViewDidChange(UITextView&) override { ++changes; }
    // Notes the link with its range and answers false, which tells the view not to follow the link
    // itself.
    bool textViewShouldInteractWithURL(UITextView&, const std::string& url,
                                       NSRange range) override {
        links.push_back(url + "@" + std::to_string(range.location) + "+" +
                        std::to_string(range.length));
        return false;
    }
    int changes = 0;
    std::vector<std::string> links;
};

TEST_F(InputControls, ATextViewTakesTypingWhenEditableAndReportsATappedLinkWhenNot) {
    auto view = UITextView::make();
    view->setFrame(CGRect::make(0, 0, 300, 200));
    window->addSubview(view);
    auto delegate = std::make_shared<TextViewDelegate>();
    view->setDelegate(delegate);
    ASSERT_TRUE(view->becomeFirstResponder());
    view->insertText("one\ntwo");
    view->insertText("x");
    EXPECT_EQ(view->text(), "one\ntwo");
    // Seven characters arrive in one insertion and count as one change; the refused "x" reports
    // none.
    EXPECT_EQ(delegate->changes, 1);
    view->resignFirstResponder();

    // A read-only view's link, as a range of UTF-16 units.
    view->setEditable(false);
    NSAttributedString linked("qx\u00e9 mail");
    // Eight units cover the whole text. The accented letter is one UTF-16 unit but two bytes of
    // UTF-8, so a count in bytes would give 9.
    linked.addAttribute(NSLinkAttributeName, std::string("mailto://qx@example.test"), {0, 8});
    view->setAttributedText(linked);
    // A view that is not editable drops typed text, so the attributed text must come through
    // unaltered.
    view->insertText("typed");
    EXPECT_EQ(view->text(), "qx\u00e9 mail");
    const CGRect text = view->textRect();
    // Four points in from the text's corner lies on the first letter, inside the link. The view
    // starts at the window's origin, so its own coordinates serve as the window's.
    tap(*window, {text.origin.x + 4, text.origin.y + 4});
    EXPECT_EQ(delegate->links, std::vector<std::string>{"mailto://qx@example.test@0+8"});
}

// A hardware keyboard's keys in a field and a text view: the arrows, Home and End move the
// insertion point by whole characters (a text view's up and down keep the column), typing and
// both deletions happen there.
TEST_F(InputControls, TheKeysMoveTheInsertionPointWhereTypingAndDeletingHappen) {
    using M = UITextMovement;
    struct Step {
        // Carried out before the typing of the same step. Left empty, the insertion point stays
        // where it is.
        std::optional<M> move;
        // Null makes the step a move only.
        const char* typed;  // else a deletion: "<" backward, ">" forward
    };
    // Setting the text leaves the insertion point at its end, so one step left in "ac" lands
    // between the letters. In the last case Home and up reach column 0 of the first line, End goes
    // to column 4, and down stops at column 1, as the second line holds one letter; the "!"
    // therefore follows the x.
    const struct {
        const char* name;
        bool multiline;
        const char* start;
        std::vector<Step> steps;
        const char* result;
    } cases[] = {
        {"typed in the middle", false, "ac", {{M::left, "b"}}, "abc"},
        {"over an emoji", false, "a\U0001F600c", {{M::left, "<"}}, "ac"},
        {"forward at the start", false, "xab", {{M::start, ">"}, {M::end, "!"}}, "ab!"},
        {"the end stops", false, "ab", {{M::right, "c"}, {M::right, "d"}}, "abcd"},
        {"home of the second line", true, "one\ntwo", {{M::start, "<"}}, "onetwo"},
        {"up keeps the column", true, "abc\nxy", {{M::up, "!"}}, "ab!c\nxy"},
        {"down to a shorter line",
         true,
         "abcd\nx",
         {{M::start, nullptr}, {M::up, nullptr}, {M::end, nullptr}, {M::down, "!"}},
         "abcd\nx!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<UIView> shown;
        // Lets the steps below run alike on both kinds of view. It owns nothing; the shared
        // pointers kept in this pass of the loop hold the view.
        UIKeyInput* input = nullptr;
        std::function<std::string()> text;
        if (c.multiline) {
            auto view = UITextView::make();
            view->setText(c.start);
            input = view.get();
            // The pointer is captured by value, as the local one ends with this branch.
            text = [view] { return view->text(); };
            shown = view;
        } else {
            auto field = UITextField::make();
            field->setText(c.start);
            input = field.get();
            text = [field] { return field->text(); };
            shown = field;
        }
        shown->setFrame(CGRect::make(0, 0, 300, 100));
        window->addSubview(shown);
        ASSERT_TRUE(shown->becomeFirstResponder());
        for (const auto& step : c.steps) {
            if (step.move)
                input->moveInsertionPoint(*step.move);
            // Must come before the comparisons below, since a std::string cannot be made from a
            // null pointer.
            if (!step.typed)
                continue;
            if (std::string(step.typed) == "<")
                input->deleteBackward();
            else if (std::string(step.typed) == ">")
                input->deleteForward();
            else
                input->insertText(step.typed);
        }
        EXPECT_EQ(text(), c.result);
        // Leaves the window empty for the next case.
        shown->removeFromSuperview();
    }
}

TEST_F(InputControls, ASwitchFlipsOnATapOnlyWhileEnabled) {
    auto toggle = UISwitch::make();
    toggle->setFrame(CGRect::make(10, 10, 51, 31));
    window->addSubview(toggle);
    std::vector<bool> sent;
    // The switch is captured by reference, so its own list of targets does not hold a strong
    // pointer back to it. The handler reads the state after the flip.
    toggle->addTarget(window, "changed", UIControlEvent::valueChanged,
                      [&](UIControl& control) { sent.push_back(toggle->isOn()), (void)control; });
    // Setting the state from code sends no event; only the user's tap does.
    toggle->setOn(true);
    EXPECT_TRUE(sent.empty());
    // Inside the switch, which spans 10 to 61 across and 10 to 41 down. It was on, so the tap
    // turns it off.
    tap(*window, {30, 25});
    toggle->setEnabled(false);
    tap(*window, {30, 25});
    // One entry: the tap on the disabled switch neither flipped it nor sent anything.
    EXPECT_EQ(sent, std::vector<bool>{false});
    EXPECT_FALSE(toggle->isOn());
}

struct Rows : UIPickerViewDataSource, UIPickerViewDelegate {
    int numberOfComponents(UIPickerView&) override { return 1; }
    int numberOfRows(UIPickerView&, int) override { return count; }
    std::optional<std::string> titleForRow(UIPickerView&, int row, int) override {
        return "qxRow" + std::to_string(row);
    }
    void didSelectRow(UIPickerView&, int row, int) override { chosen.push_back(row); }
    // Changed by the test while the picker is in use; the picker is then told to reload.
    int count = 5;
    std::vector<int> chosen;
};

TEST_F(InputControls, APickerTurnsToTheTappedRowAndKeepsItsSelectionWithinItsRows) {
    auto picker = UIPickerView::make();
    picker->setFrame(CGRect::make(0, 600, 390, 216));
    window->addSubview(picker);
    auto rows = std::make_shared<Rows>();
    picker->setDataSource(rows);
    picker->setDelegate(rows);
    EXPECT_EQ(picker->selectedRow(0), 0);
    EXPECT_EQ(picker->title(2, 0), "qxRow2");

    // Two rows below the band; the band itself chooses nothing.
    tap(*window, {195, 600 + 108 + 2 * UIPickerView::rowHeight});
    tap(*window, {195, 600 + 108});
    EXPECT_EQ(rows->chosen, std::vector<int>{2});
    EXPECT_EQ(picker->selectedRow(0), 2);

    // Row 9 of 5 is held at the last one, 4. A selection made from code is not reported to the
    // delegate.
    picker->selectRow(9, 0, false);
    EXPECT_EQ(picker->selectedRow(0), 4);
    rows->count = 2;
    picker->reloadAllComponents();
    // With two rows left, the selected row 4 falls back to row 1.
    EXPECT_EQ(picker->selectedRow(0), 1);
    rows->count = 0;
    picker->reloadComponent(0);
    // No rows, no selection: -1 stands for none.
    EXPECT_EQ(picker->selectedRow(0), -1);
    // Still the tap alone, so neither selecting from code nor reloading called the delegate.
    EXPECT_EQ(rows->chosen.size(), 1u);
}

TEST_F(InputControls, ADateWheelStepsByItsIntervalWithinItsLimits) {
    using Date = UIDatePicker::Date;
    const Date noon = Date(std::chrono::sys_days{std::chrono::year{2026} / 5 / 17}) + 12h;
    auto picker = UIDatePicker::make();
    picker->setFrame(CGRect::make(0, 600, 390, 216));
    window->addSubview(picker);
    picker->setDatePickerMode(UIDatePicker::Mode::time);
    picker->setMinuteInterval(45);
    // An interval of 45 does not divide the hour evenly; the picker settles on 30, which does.
    EXPECT_EQ(picker->minuteInterval(), 30);
    picker->setMinimumDate(noon - 1h);
    picker->setMaximumDate(noon + 40min);
    picker->setDate(noon - 5h);
    // Seven o'clock lies before the limit of eleven and is moved up to it.
    EXPECT_EQ(picker->date(), noon - 1h);
    // Back to noon before the target is added, so the count below starts with the taps.
    picker->setDate(noon);
    int changes = 0;
    picker->addTarget(window, "changed", UIControlEvent::valueChanged,
                      [&](UIControl&) { ++changes; });

    tap(*window, {195, 600 + 180});  // below the band: on
    EXPECT_EQ(picker->date(), noon + 30min);
    tap(*window, {195, 600 + 180});  // held at the maximum
    // A full step would reach 13:00, past the limit of 12:40.
    EXPECT_EQ(picker->date(), noon + 40min);
    tap(*window, {195, 600 + 20});  // above: back
    // The step is taken from the date as it stands: 12:40 less 30 minutes is 12:10, not a return
    // to 12:00.
    EXPECT_EQ(picker->date(), noon + 10min);
    tap(*window, {195, 600 + 108});  // the band: nothing
    EXPECT_EQ(changes, 3);

    // In this mode a step is a whole day. A day before 12:10 lies under the minimum, so the date
    // stops at 11:00.
    picker->setDatePickerMode(UIDatePicker::Mode::date);
    tap(*window, {195, 600 + 20});
    EXPECT_EQ(picker->date(), noon - 1h);
}

// As on the platform, a field that takes the keyboard inside a scroll view is scrolled into its
// visible part, and again when the inset for the keyboard shrinks that part.
TEST_F(InputControls, AFocusedFieldIsScrolledIntoTheScrollViewsVisiblePart) {
    auto scroll = UIScrollView::make();
    scroll->setFrame(CGRect::make(0, 0, 390, 600));
    scroll->setContentSize({390, 1500});
    window->addSubview(scroll);
    auto field = UITextField::make();
    field->setFrame(CGRect::make(0, 700, 390, 40));
    scroll->addSubview(field);

    ASSERT_TRUE(field->becomeFirstResponder());
    // The field ends at 740 and 600 points show, so the least scroll that reveals it is 740 - 600
    // = 140.
    EXPECT_EQ(scroll->contentOffset().y, 140);
    scroll->setContentInset({0, 0, 300, 0});
    // The inset leaves 300 points showing: 740 - 300 = 440.
    EXPECT_EQ(scroll->contentOffset().y, 440);
    field->resignFirstResponder();
    scroll->setContentInset({});
    // The field no longer has the keyboard, so the change of inset moves nothing, and 440 is still
    // within the range of 0 to 900.
    EXPECT_EQ(scroll->contentOffset().y, 440);
}

// A field that takes the keyboard shows in the part of the scroll view no inset covers: a bar's
// at the top and left as much as the keyboard's at the bottom.
TEST_F(InputControls, AFocusedFieldIsScrolledClearOfEachInset) {
    // Top, left, bottom, right: 100 points covered above and 300 below.
    const UIEdgeInsets bars{100, 0, 300, 0};
    struct Case {
        UIEdgeInsets inset;
        CGPoint start;
        CGRect field;
        // Where the view must come to rest after the least move that shows the field.
        CGPoint offset;
        const char* what;
    };
    // 600 points tall; with the bars 200 show, from 100 below the offset.
    const Case cases[] = {
        {{}, {0, 0}, CGRect::make(0, 700, 390, 40), {0, 140}, "below, no inset"},
        {bars, {0, -100}, CGRect::make(0, 700, 390, 40), {0, 440}, "below the bars"},
        {bars, {0, 200}, CGRect::make(0, 250, 390, 40), {0, 150}, "under the top bar"},
        {bars, {0, 200}, CGRect::make(0, 320, 390, 40), {0, 200}, "between the bars"},
        {{0, 50, 0, 0}, {0, 0}, CGRect::make(20, 100, 100, 40), {-30, 0}, "under a left inset"},
    };
    for (const Case& c : cases) {
        auto scroll = UIScrollView::make();
        scroll->setFrame(CGRect::make(0, 0, 390, 600));
        scroll->setContentSize({390, 1500});
        // Inset and start are set before the field exists, so only taking the keyboard can scroll.
        // A start of -100 is the top of the content resting under a bar of 100.
        scroll->setContentInset(c.inset);
        scroll->setContentOffset(c.start);
        window->addSubview(scroll);
        auto field = UITextField::make();
        field->setFrame(c.field);
        scroll->addSubview(field);
        ASSERT_TRUE(field->becomeFirstResponder()) << c.what;
        // From an offset of 200 the visible part runs from 300 to 500. A field at 250 needs 250 -
        // 100 = 150, while one from 320 to 360 already shows and moves nothing. Sideways, a field
        // at 20 behind an inset of 50 needs 20 - 50 = -30.
        EXPECT_EQ(scroll->contentOffset(), c.offset) << c.what;
        field->resignFirstResponder();
        scroll->removeFromSuperview();
    }
}

}  // namespace
