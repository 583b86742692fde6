/*
 * Touches are made by hand and sent through the window's sendEvent, and the circles are then read
 * back as subviews of its overlay window. Mirroring is simulated by replacing the screen list and
 * posting the capture notification. Time moves by advance(), which shifts the test clock and then
 * drains the main queue, so fades and clean-up passes run at exact moments. One UITouch object
 * stands for one finger and has to be reused from began to ended, because the circle's tag is the
 * hash of its touch.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UITableView.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/TouchIndicator/FingerTipWindow.h"

using namespace std::chrono_literals;

namespace {

class FingerTipWindowTest : public VeltraTest {
  protected:
    FingerTipWindowTest() { window = FingerTipWindow::make(CGRect::make(0, 0, 320, 480)); }
    // The screens and the recorded animations belong to the process, not to the window, so they
    // are put back here for the tests that follow.
    ~FingerTipWindowTest() override {
        UIScreen::setScreens({UIScreen::State{}});
        UIView::clearRecordedAnimations();
    }

    // The overlay shows the controller of the application's first touch-indicator window; other
    // tests of the process may have left their main windows with the application.
    static std::shared_ptr<UIViewController> mainRootViewController() {
        for (const auto& candidate : UIApplication::shared()->windows()) {
            if (auto main = std::dynamic_pointer_cast<FingerTipWindow>(candidate))
                return main->rootViewController();
        }
        return nullptr;
    }
    // The screen list changes before the notification is posted, so that an observer reading the
    // screen sees the new state.
    void setCaptured(bool captured) {
        UIScreen::setScreens({UIScreen::State{false, captured}});
        NotificationCenter::defaultCenter()->post(UIScreen::capturedDidChangeNotification);
    }
    // The clock moves first: work that falls due by the move is then on hand when the queue is
    // drained.
    void advance(Clock::Duration delta) {
        clock().advance(delta);
        drainMainQueue();
    }
    double uptime() const {
        return std::chrono::duration<double>(Clock::current()->now().time_since_epoch()).count();
    }
    // The location is in window coordinates even when the touch belongs to a nested view. Without
    // a view the window itself is the touched view.
    std::shared_ptr<UITouch> touch(CGPoint at, std::shared_ptr<UIView> view = nullptr) {
        auto made = std::make_shared<UITouch>();
        made->setWindow(window);
        made->setView(view ? view : window);
        made->setLocationInWindow(at);
        made->setTimestamp(uptime());
        return made;
    }
    // The timestamp is renewed at each sending, so a touch sent again after advance() carries the
    // new time.
    void send(const std::shared_ptr<UITouch>& touch, UITouchPhase phase) {
        touch->setPhase(phase);
        touch->setTimestamp(uptime());
        window->sendEvent(UIEvent{{touch}});
    }
    // The result is null when the overlay has no subview at that index and also when the subview
    // there is not a FingerTipView.
    std::shared_ptr<FingerTipView> tip(int index = 0) {
        const auto& views = window->overlayWindow()->subviews();
        return index < static_cast<int>(views.size())
                   ? std::dynamic_pointer_cast<FingerTipView>(views[index])
                   : nullptr;
    }

    std::shared_ptr<FingerTipWindow> window;
};

TEST_F(FingerTipWindowTest, WithoutMirroringTouchesReachTheWindowWithoutCircles) {
    EXPECT_FALSE(window->isActive());
    auto finger = touch({100, 100});
    send(finger, UITouchPhase::began);
    send(finger, UITouchPhase::ended);
    // Began and ended arrive as separate events, hence two.
    EXPECT_EQ(window->deliveredEventCount(), 2);
    EXPECT_TRUE(window->overlayWindow()->subviews().empty());
    // A clean-up pass is scheduled for every event, active or not, and then ends.
    EXPECT_TRUE(window->isFingerTipRemovalScheduled());
    advance(100ms);
    EXPECT_FALSE(window->isFingerTipRemovalScheduled());
}

TEST_F(FingerTipWindowTest, CaptureShowsACircleThatFadesWhenTheFingerLifts) {
    setCaptured(true);
    ASSERT_TRUE(window->isActive());

    auto finger = touch({100, 120});
    send(finger, UITouchPhase::began);
    ASSERT_NE(tip(), nullptr);
    EXPECT_EQ(tip()->tag(), finger->hash());
    EXPECT_EQ(tip()->alpha(), FingerTipWindow::touchAlpha);
    // The circle is 50 points wide and centred on the finger: 100 - 25 = 75 across and 120 - 25 =
    // 95 down.
    EXPECT_EQ(tip()->frame(), CGRect::make(75, 95, 50, 50));
    EXPECT_EQ(tip()->image(), window->touchImage());
    EXPECT_EQ(window->overlayWindow()->rootViewController(), mainRootViewController());

    // A resting finger keeps its circle past the clean-up passes.
    advance(500ms);
    send(finger, UITouchPhase::stationary);
    ASSERT_NE(tip(), nullptr);
    EXPECT_FALSE(tip()->isFadingOut);

    send(finger, UITouchPhase::ended);
    ASSERT_NE(tip(), nullptr);
    EXPECT_TRUE(tip()->isFadingOut);
    // The view already has its final values while the fade is still running, so alpha is 0
    // although the circle is still in the overlay.
    EXPECT_EQ(tip()->alpha(), 0);
    EXPECT_EQ(tip()->frame(), CGRect::make(25, 45, 100, 100));
    ASSERT_FALSE(UIView::recordedAnimations().empty());
    EXPECT_EQ(UIView::recordedAnimations().back().duration, FingerTipWindow::fadeDuration);
    // This pins the end of the fade to the millisecond: after 299 ms the circle is still there,
    // and at 300 ms it is gone.
    advance(299ms);
    EXPECT_NE(tip(), nullptr);
    advance(1ms);
    EXPECT_EQ(tip(), nullptr);

    // Stopping the capture stops the circles.
    setCaptured(false);
    send(touch({10, 10}), UITouchPhase::began);
    EXPECT_EQ(tip(), nullptr);
}

TEST_F(FingerTipWindowTest, AFingerDownOnAFadingCircleGetsAFreshOne) {
    setCaptured(true);
    auto finger = touch({50, 50});
    send(finger, UITouchPhase::began);
    send(finger, UITouchPhase::ended);
    ASSERT_TRUE(tip()->isFadingOut);
    // The same touch goes down again before its old circle is removed. The overlay must then hold
    // exactly one circle, at full touch alpha, so the fading one has to leave at once.
    send(finger, UITouchPhase::began);
    ASSERT_EQ(window->overlayWindow()->subviews().size(), 1u);
    EXPECT_FALSE(tip()->isFadingOut);
    EXPECT_EQ(tip()->alpha(), FingerTipWindow::touchAlpha);
    // The old circle's removal does not take the new one.
    advance(300ms);
    EXPECT_NE(tip(), nullptr);
}

TEST_F(FingerTipWindowTest, ASwallowedTouchOverATableIsClearedByTheCleanUpPass) {
    setCaptured(true);
    auto table = std::make_shared<UITableView>();
    table->setFrame(CGRect::make(0, 100, 320, 300));
    auto cell = std::make_shared<UITableViewCell>(UITableViewCell::Style::defaultStyle, "qxRow");
    // The cell's frame is relative to the table, which starts at y = 100, so the cell covers 100
    // to 144 in the window. The table ends at 400, which puts the point (160, 450) below it.
    cell->setFrame(CGRect::make(0, 0, 320, 44));
    table->addSubview(cell);
    window->addSubview(table);

    struct Case {
        const char* name;
        std::shared_ptr<UIView> view;
        CGPoint at;  // in window coordinates; (160, 120) is over the cell
        // No list and an empty list are different inputs: over the table, the empty list marks the
        // circle for removal and the missing one does not.
        std::optional<std::vector<std::shared_ptr<UIGestureRecognizer>>> recognizers;
        bool cleared;
    };
    const Case cases[] = {
        {"table, empty recognizer list",
         table,
         {160, 120},
         std::vector<std::shared_ptr<UIGestureRecognizer>>{},
         true},
        {"table, no list", table, {160, 120}, std::nullopt, false},
        {"cell, swipe",
         cell,
         {160, 120},
         std::vector<std::shared_ptr<UIGestureRecognizer>>{
             std::make_shared<UISwipeGestureRecognizer>()},
         true},
        {"outside the table, empty list",
         window,
         {160, 450},
         std::vector<std::shared_ptr<UIGestureRecognizer>>{},
         false},
    };
    // The cases share one window, and tip() looks at the first circle, so each round has to leave
    // the overlay empty for the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto finger = touch(c.at, c.view);
        finger->setGestureRecognizers(c.recognizers);
        send(finger, UITouchPhase::began);
        ASSERT_NE(tip(), nullptr);
        EXPECT_EQ(tip()->shouldAutomaticallyRemoveAfterTimeout, c.cleared);
        // The clean-up must come later than 200 ms and no later than 300 ms after the touch. The
        // fade then takes another 300 ms.
        advance(200ms);
        EXPECT_FALSE(tip()->isFadingOut);
        advance(100ms);
        if (c.cleared) {
            ASSERT_NE(tip(), nullptr);
            EXPECT_TRUE(tip()->isFadingOut);
            advance(300ms);
            EXPECT_EQ(tip(), nullptr);
        } else {
            EXPECT_FALSE(tip()->isFadingOut);
            // A circle that the clean-up pass leaves alone needs an end of its touch; cancelled
            // starts the fade just as ended does.
            send(finger, UITouchPhase::cancelled);
            advance(300ms);
            EXPECT_EQ(tip(), nullptr);
        }
    }
}

TEST_F(FingerTipWindowTest, TheCircleImageIsAnOutlinedDisc) {
    // The scale is set before the image is asked for: 50 points at scale 2 make a bitmap 100
    // pixels wide, with its centre at pixel 50.
    UIScreen::setMainScreenScale(2);
    const auto image = window->touchImage();
    EXPECT_EQ(image->size(), (CGSize{50, 50}));
    const auto& bitmap = *image->bitmap();
    ASSERT_EQ(bitmap.width, 100u);
    const UIImagePixel white{255, 255, 255, 255}, black{0, 0, 0, 255}, clear{};
    EXPECT_EQ(bitmap.at(50, 50), white);
    EXPECT_EQ(bitmap.at(50, 50 - 44), white);  // 22 points up, inside
    // At two pixels a point, 45 pixels are 22.5 points from the centre and 47 pixels are 23.5, so
    // these two checks enclose the outer edge of the outline.
    EXPECT_EQ(bitmap.at(50, 50 - 45), black);  // on the outline
    EXPECT_EQ(bitmap.at(50, 50 - 47), clear);  // beyond it
    EXPECT_EQ(bitmap.at(0, 0), clear);
}

}  // namespace
