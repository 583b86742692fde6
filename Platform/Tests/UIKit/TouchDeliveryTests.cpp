// Touches sent to a window reach the hit-tested view, its controls and the gesture recognizers
// of it and its ancestors; taps on a text field make it the first responder, which takes typed
// text and brings the keyboard up.

#include <gtest/gtest.h>

#include <vector>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UIKeyboard.h"
#include "Platform/UIKit/UILongPressGestureRecognizer.h"
#include "Platform/UIKit/UITabBar.h"
#include "Platform/UIKit/UITableView.h"
#include "Platform/UIKit/UITextField.h"
#include "Platform/UIKit/UITouch.h"
#include "Platform/UIKit/UIWindow.h"

namespace {

// One finger on a window: each call sends one phase of its touch at a point and a time.
struct Finger {
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UITouch> touch = std::make_shared<UITouch>();

    void send(UITouchPhase phase, CGPoint at, double time) {
        touch->setPhase(phase);
        touch->setLocationInWindow(at);
        touch->setTimestamp(time);
        window->sendEvent(UIEvent{{touch}});
    }
    void tap(CGPoint at) {
        send(UITouchPhase::began, at, 0);
        send(UITouchPhase::ended, at, 0.1);
    }
};

struct TouchDelivery : ::testing::Test {
    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 390, 844));
    std::shared_ptr<UIView> content = UIView::make(CGRect::make(0, 100, 390, 400));
    std::shared_ptr<UIButton> button = UIButton::make(CGRect::make(20, 20, 100, 44));
    int taps = 0;

    TouchDelivery() {
        window->addSubview(content);
        content->addSubview(button);
        button->setTitle("Send");
        button->titleLabel();
        button->addTarget(window, "send", UIControlEvent::touchUpInside,
                          [this](UIControl&) { ++taps; });
    }
    Finger finger() { return Finger{window}; }
};

TEST_F(TouchDelivery, AFingerLiftedInsideAControlFiresItsActionOnce) {
    auto title = button->titleLabel();
    title->setFrame(button->bounds());
    // The title takes no touches: the button under it does.
    auto f = finger();
    f.send(UITouchPhase::began, {40, 140}, 0);
    EXPECT_EQ(f.touch->view(), button);
    EXPECT_TRUE(button->isHighlighted());
    f.send(UITouchPhase::ended, {40, 140}, 0.1);
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(taps, 1);

    // Dragged out before lifting: no action, and the highlight follows the finger.
    auto g = finger();
    g.send(UITouchPhase::began, {40, 140}, 1);
    g.send(UITouchPhase::moved, {300, 140}, 1.1);
    EXPECT_FALSE(button->isHighlighted());
    g.send(UITouchPhase::ended, {300, 140}, 1.2);
    EXPECT_EQ(taps, 1);

    // Disabled or hidden controls fire nothing; a hidden one lets the touch reach what is below.
    button->setEnabled(false);
    finger().tap({40, 140});
    button->setEnabled(true);
    button->setHidden(true);
    auto h = finger();
    h.tap({40, 140});
    EXPECT_EQ(h.touch->view(), content);
    EXPECT_EQ(taps, 1);
}

TEST_F(TouchDelivery, APanOverAControlTakesTheTouchAndTheControlStaysQuiet) {
    std::vector<std::pair<UIGestureRecognizerState, CGPoint>> seen;
    auto pan = std::make_shared<UIPanGestureRecognizer>([&](UIGestureRecognizer& recognizer) {
        seen.emplace_back(recognizer.state(),
                          static_cast<UIPanGestureRecognizer&>(recognizer).translation());
    });
    content->addGestureRecognizer(pan);

    auto f = finger();
    f.send(UITouchPhase::began, {40, 140}, 0);
    f.send(UITouchPhase::moved, {45, 142}, 0.1);  // within the allowable movement
    EXPECT_TRUE(seen.empty());
    f.send(UITouchPhase::moved, {40, 240}, 0.2);
    EXPECT_FALSE(button->isHighlighted());
    f.send(UITouchPhase::ended, {40, 340}, 0.3);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].first, UIGestureRecognizerState::began);
    EXPECT_EQ(seen[1].first, UIGestureRecognizerState::changed);
    EXPECT_EQ(seen[1].second, (CGPoint{0, 100}));
    EXPECT_EQ(seen[3].first, UIGestureRecognizerState::ended);
    EXPECT_EQ(seen[3].second, (CGPoint{0, 200}));
    EXPECT_NEAR(pan->velocity().y, 1000, 1e-6);
    EXPECT_EQ(taps, 0);

    // A tap that does not move leaves the pan possible and reaches the button.
    finger().tap({40, 140});
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(seen.size(), 4u);
}

// Two pans see one drag: the inner one recognises it first, and the outer one stops seeing it,
// unless a delegate lets the two recognise it side by side.
TEST_F(TouchDelivery, APanThatMayRunBesideAnotherRecognisesTheSameDrag) {
    struct Beside final : UIGestureRecognizerDelegate {
        bool allows = false;
        bool gestureRecognizerShouldRecognizeSimultaneously(UIGestureRecognizer&,
                                                            UIGestureRecognizer&) override {
            return allows;
        }
    };
    auto beside = std::make_shared<Beside>();
    std::vector<std::string> seen;
    const auto pan = [&](std::string name) {
        return std::make_shared<UIPanGestureRecognizer>([&seen, name](UIGestureRecognizer& r) {
            if (r.state() == UIGestureRecognizerState::began)
                seen.push_back(name);
        });
    };
    auto inner = pan("inner"), outer = pan("outer");
    inner->setDelegate(beside);
    button->addGestureRecognizer(inner);
    content->addGestureRecognizer(outer);
    for (const bool allows : {false, true}) {
        beside->allows = allows;
        seen.clear();
        auto f = finger();
        f.send(UITouchPhase::began, {40, 140}, 0);
        f.send(UITouchPhase::moved, {40, 200}, 0.1);
        f.send(UITouchPhase::ended, {40, 200}, 0.2);
        EXPECT_EQ(seen, allows ? (std::vector<std::string>{"inner", "outer"})
                               : std::vector<std::string>{"inner"})
            << allows;
    }
}

// A finger lifted where it last moved: at once it keeps the speed of that move (a flick), after
// a rest there it has none.
TEST_F(TouchDelivery, APanEndsWithTheSpeedOfItsLastMoveUnlessTheFingerRested) {
    auto pan = std::make_shared<UIPanGestureRecognizer>([](UIGestureRecognizer&) {});
    content->addGestureRecognizer(pan);
    const struct {
        const char* name;
        double lifted;  // seconds after the last move
        CGFloat velocity;
    } cases[] = {{"lifted at once", 0, 1000}, {"lifted soon", 0.05, 1000}, {"rested", 0.3, 0}};
    for (const auto& c : cases) {
        auto f = finger();
        f.send(UITouchPhase::began, {300, 100}, 0);
        f.send(UITouchPhase::moved, {300, 200}, 0.1);
        f.send(UITouchPhase::moved, {300, 300}, 0.2);
        f.send(UITouchPhase::ended, {300, 300}, 0.2 + c.lifted);
        EXPECT_EQ(pan->state(), UIGestureRecognizerState::ended) << c.name;
        EXPECT_NEAR(pan->velocity().y, c.velocity, 1e-6) << c.name;
    }
}

TEST_F(TouchDelivery, TapsAndPressesAreRecognisedFromTouches) {
    int contentTaps = 0;
    auto tap = std::make_shared<UITapGestureRecognizer>([&](UIGestureRecognizer& recognizer) {
        contentTaps += recognizer.state() == UIGestureRecognizerState::ended;
    });
    content->addGestureRecognizer(tap);
    std::vector<UIGestureRecognizerState> presses;
    auto press = std::make_shared<UILongPressGestureRecognizer>(
        [&](UIGestureRecognizer& recognizer) { presses.push_back(recognizer.state()); });
    content->addGestureRecognizer(press);

    finger().tap({300, 300});
    EXPECT_EQ(contentTaps, 1);
    // Over the button, the button takes the tap rather than its ancestor's recognizer.
    finger().tap({40, 140});
    EXPECT_EQ(contentTaps, 1);
    EXPECT_EQ(taps, 1);
    // A finger that travels is no tap.
    auto moving = finger();
    moving.send(UITouchPhase::began, {300, 300}, 0);
    moving.send(UITouchPhase::ended, {300, 360}, 0.1);
    EXPECT_EQ(contentTaps, 1);

    // Held past the minimum duration: a press, located in the view, and no tap.
    auto held = finger();
    held.send(UITouchPhase::began, {300, 300}, 10);
    held.send(UITouchPhase::stationary, {300, 300}, 10.6);
    EXPECT_EQ(presses, std::vector{UIGestureRecognizerState::began});
    EXPECT_EQ(press->locationInView(), (CGPoint{300, 200}));
    held.send(UITouchPhase::ended, {300, 300}, 10.7);
    EXPECT_EQ(presses,
              (std::vector{UIGestureRecognizerState::began, UIGestureRecognizerState::ended}));
    EXPECT_EQ(contentTaps, 1);
}

TEST_F(TouchDelivery, ATappedTextFieldTakesTypedTextAndBringsTheKeyboardUp) {
    auto field = UITextField::make();
    field->setFrame(CGRect::make(20, 100, 300, 44));
    content->addSubview(field);
    std::vector<CGRect> keyboardFrames;
    auto observer = NotificationCenter::defaultCenter()->addObserver(
        UIKeyboard::willChangeFrameNotification, nullptr, [&](const Notification& notification) {
            keyboardFrames.push_back(
                std::any_cast<CGRect>(notification.userInfo.at(UIKeyboard::frameEndUserInfoKey)));
        });

    finger().tap({40, 220});
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_EQ(window->firstResponder(), field);
    ASSERT_TRUE(UIKeyboard::frameInScreen());
    EXPECT_EQ(keyboardFrames.size(), 1u);

    field->insertText("qx-d\xC3\xA9mo\n");
    EXPECT_EQ(field->text(), "qx-d\xC3\xA9mo");
    field->insertText("\xFF");  // not UTF-8: nothing
    field->deleteBackward();
    field->deleteBackward();
    EXPECT_EQ(field->text(), "qx-d\xC3\xA9");
    field->deleteBackward();
    EXPECT_EQ(field->text(), "qx-d");

    // Another field takes over without the keyboard moving; resigning takes it down.
    auto other = UITextField::make();
    other->setFrame(CGRect::make(20, 200, 300, 44));
    content->addSubview(other);
    finger().tap({40, 320});
    EXPECT_EQ(window->firstResponder(), other);
    EXPECT_EQ(keyboardFrames.size(), 1u);
    EXPECT_TRUE(other->resignFirstResponder());
    EXPECT_FALSE(UIKeyboard::frameInScreen());
    ASSERT_EQ(keyboardFrames.size(), 2u);
    EXPECT_EQ(keyboardFrames[1].origin.y, 844);

    // A disabled field, or one in no window, does not become the first responder.
    field->setEnabled(false);
    finger().tap({40, 220});
    EXPECT_FALSE(window->firstResponder());
    EXPECT_FALSE(UITextField::make()->becomeFirstResponder());
}

// The clear button shows at the field's right end as its mode says, once there is text, and a
// tap on it empties the field and announces the change; a tap on the text keeps it.
// A field being edited that leaves the window (its screen popped, a row reused) ends its editing
// and takes the keyboard down with it; what is typed next reaches no field. A field that stays
// keeps it when a screen beside it goes.
TEST_F(TouchDelivery, AFieldLeavingTheWindowWhileEditedTakesTheKeyboardDown) {
    struct Case {
        const char* what;
        bool removeTheField;  // else a container holding it
    };
    for (const auto& c : {Case{"the field", true}, Case{"its screen", false}}) {
        SCOPED_TRACE(c.what);
        auto screen = UIView::make(CGRect::make(0, 0, 390, 400));
        auto field = UITextField::make();
        field->setFrame(CGRect::make(20, 100, 300, 44));
        screen->addSubview(field);
        content->addSubview(screen);
        auto beside = UIView::make(CGRect::make(0, 400, 390, 100));
        content->addSubview(beside);
        finger().tap({40, 220});  // the content lies 100 points down the window
        ASSERT_TRUE(field->isFirstResponder());
        ASSERT_TRUE(UIKeyboard::frameInScreen());

        beside->removeFromSuperview();
        EXPECT_TRUE(field->isFirstResponder()) << "a view beside it went";
        EXPECT_TRUE(UIKeyboard::frameInScreen());

        (c.removeTheField ? field : screen)->removeFromSuperview();
        EXPECT_FALSE(field->isFirstResponder());
        EXPECT_FALSE(window->firstResponder());
        EXPECT_FALSE(UIKeyboard::frameInScreen()) << "the keyboard stays for a field gone";
        EXPECT_FALSE(UIKeyboard::typeText("qx"));
        EXPECT_EQ(field->text(), "");
        screen->removeFromSuperview();
    }
}

TEST_F(TouchDelivery, AFieldsClearButtonShowsWithTextAndATapOnItEmptiesTheField) {
    auto field = UITextField::make();
    field->setFrame(CGRect::make(20, 100, 300, 44));
    content->addSubview(field);
    field->setClearButtonMode(UITextFieldViewMode::whileEditing);
    int changes = 0;
    field->addTarget(window, "changed", UIControlEvent::editingChanged,
                     [&](UIControl&) { ++changes; });
    field->setText("qx words");
    EXPECT_FALSE(field->showsClearButton()) << "not while the field is not edited";
    EXPECT_EQ(field->textRect(field->bounds()).size.width, 300);

    finger().tap({40, 222});
    ASSERT_TRUE(field->isFirstResponder());
    ASSERT_TRUE(field->showsClearButton());
    const CGRect clear = field->clearButtonRect(field->bounds());
    EXPECT_EQ(clear, CGRect::make(300 - 6 - 19, (44 - 19) / 2.0, 19, 19));
    EXPECT_EQ(field->textRect(field->bounds()).size.width, clear.origin.x);
    EXPECT_EQ(field->text(), "qx words");
    EXPECT_EQ(changes, 0);

    finger().tap({20 + clear.origin.x + 9, 100 + 100 + clear.origin.y + 9});
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_FALSE(field->showsClearButton()) << "nothing left to clear";
    EXPECT_EQ(field->textRect(field->bounds()).size.width, 300);
    EXPECT_TRUE(field->resignFirstResponder());
}

TEST_F(TouchDelivery, ATapOnATabBarItemSelectsItsController) {
    auto tabs = UITabBarController::make();
    tabs->setViewControllers({UIViewController::make(), UIViewController::make()});
    window->setRootViewController(tabs);
    window->layoutIfNeeded();
    const CGRect bar = tabs->tabBar()->frame();
    finger().tap({300, bar.origin.y + 10});
    EXPECT_EQ(tabs->selectedIndex(), 1u);
    tabs->tabBar()->setUserInteractionEnabled(false);
    finger().tap({50, bar.origin.y + 10});
    EXPECT_EQ(tabs->selectedIndex(), 1u);
}

// A finger lifted on the row where it landed taps that row, through the cell's own views; one that
// travels on the way, as a scroll does, taps none.
TEST_F(TouchDelivery, AFingerLiftedOnARowTapsItAndOneThatTravelsDoesNot) {
    struct Rows : UITableViewDataSource, UITableViewDelegate {
        std::vector<std::size_t> tapped;
        std::size_t numberOfRows(UITableView&) override { return 4; }
        std::shared_ptr<UITableViewCell> cellForRow(UITableView&, std::size_t row) override {
            auto cell =
                std::make_shared<UITableViewCell>(UITableViewCell::Style::defaultStyle, "row");
            auto label = UILabel::make();
            label->setText("Row " + std::to_string(row));
            label->setUserInteractionEnabled(true);  // takes the touch, passes it on
            label->setFrame(CGRect::make(16, 0, 200, 44));
            cell->contentView()->addSubview(label);
            return cell;
        }
        void didSelectRow(UITableView&, std::size_t row) override { tapped.push_back(row); }
    };
    auto rows = std::make_shared<Rows>();
    auto table = UITableView::make();
    table->setFrame(content->bounds());
    table->setDataSource(rows);
    table->setDelegate(rows);
    content->addSubview(table);
    table->reloadData();
    window->layoutIfNeeded();

    finger().tap({100, 100 + 2 * 44 + 20});
    EXPECT_EQ(rows->tapped, std::vector<std::size_t>{2});
    EXPECT_TRUE(table->cellForRow(2)->isSelected());

    auto drag = finger();
    drag.send(UITouchPhase::began, {100, 100 + 20}, 0);
    drag.send(UITouchPhase::moved, {100, 100 + 60}, 0.1);
    drag.send(UITouchPhase::moved, {100, 100 + 20}, 0.2);
    drag.send(UITouchPhase::ended, {100, 100 + 20}, 0.3);
    EXPECT_EQ(rows->tapped, std::vector<std::size_t>{2});
}

}  // namespace
