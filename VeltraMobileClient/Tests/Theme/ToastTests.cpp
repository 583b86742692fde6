/*
 * Checks where a toast appears, what replaces it and when it goes away, on a clock that the tests
 * move by hand. The first fixture gives the coordinator a simple detector that maps a view to its
 * controller; its tests show a toast, advance the clock and then look at the container the
 * coordinator holds for that controller. The remaining tests ask the real detector which
 * controller a view, or no view, leads to. Timed steps take effect when the main queue is drained
 * after the clock has moved. The drawer is one shared object, so both fixtures close it before a
 * test starts.
 */
#include <gtest/gtest.h>

#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UITabBar.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Navigation/NavigationTestSupport.h"
#include "VeltraMobileClient/Tests/Shell/FakeRootServices.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/DrawerViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/FABItem.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/NavigationController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvaneLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/TabBarLayoutController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/TabBarOrvaneLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfigurationManager.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Root/VKARootViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/VKTToastContainer.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/VKTToastCoordinator.h"
#include "VeltraMobileSDK/Sources/Core/VKTDiagnostics.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"

namespace {

using namespace std::chrono_literals;

// Each view belongs to the controller whose view it is.
class ControllerOfView final : public VKTToastTargetDetector {
  public:
    // Compares view pointers, so a subview of a controller's view does not match. A null or
    // unmatched view falls through to the first controller, which means the list must be filled
    // before the first lookup: front() on an empty vector is undefined.
    std::shared_ptr<UIViewController> getTargetController(
        const std::shared_ptr<UIView>& view) override {
        for (const auto& controller : controllers)
            if (controller->view() == view)
                return controller;
        return controllers.front();
    }
    std::vector<std::shared_ptr<UIViewController>> controllers;
};

// The detector is declared before the coordinator because members are initialised in that order
// and the coordinator is made from the detector. The detector's list is filled later, in the
// constructor body, which works because it is reached through a shared pointer.
class ToastTest : public VeltraTest {
  protected:
    ToastTest() {
        registerClientBundle();
        // Closing a drawer that was never shown leaves it "expanded"; that must not matter.
        DrawerViewController::shared()->close();
        // Runs whatever is already queued, so that none of it lands in the middle of a test.
        drainMainQueue();
        // The screen comes first and is therefore also the answer for a view that belongs to
        // neither controller.
        detector->controllers = {screen, drawer};
    }

    // The toast refers to its container weakly, so null has two meanings here: the coordinator has
    // no toast for the target, or the container has already been released.
    std::shared_ptr<VKTToastContainer> containerOf(
        const std::shared_ptr<UIViewController>& target) const {
        const auto toast = coordinator->toast(target);
        return toast ? toast->toastContainer.lock() : nullptr;
    }

    // The marker "(none)" keeps a missing container apart from a label without text, which gives
    // an empty string.
    std::string textOn(const std::shared_ptr<UIViewController>& target) const {
        const auto container = containerOf(target);
        return container ? container->toastView()->textLabel()->text().value_or("") : "(none)";
    }

    // The clock has to move before the drain, since work that is due at the new time runs in that
    // drain. Several short advances let a test look at the states in between.
    void advance(std::chrono::milliseconds by) {
        clock().advance(by);
        drainMainQueue();
    }

    std::shared_ptr<UIViewController> screen = UIViewController::make();
    std::shared_ptr<UIViewController> drawer = UIViewController::make();
    std::shared_ptr<ControllerOfView> detector = std::make_shared<ControllerOfView>();
    std::shared_ptr<VKTToastCoordinator> coordinator = VKTToastCoordinator::make(detector);
};

// The first toast is shown at 0 s and would time out at 5 s; the second is shown at 2.5 s and
// times out at 7.5 s. The checks fall on both sides of the 5 s mark.
TEST_F(ToastTest, ANewToastReplacesTheOneOnItsScreenAndTheStaleTimerLeavesItAlone) {
    coordinator->show("first", screen->view());
    // Held weakly so that the test does not keep the container alive; with a shared pointer the
    // later check that it has been released could not pass.
    const std::weak_ptr<VKTToastContainer> first = containerOf(screen);
    advance(500ms);
    ASSERT_TRUE(first.lock());
    EXPECT_TRUE(first.lock()->hasSlidIn());

    advance(2s);  // t = 2.5 s
    coordinator->show("second", screen->view());
    EXPECT_EQ(textOn(screen), "second");
    EXPECT_EQ(coordinator->count(), 1u);
    EXPECT_EQ(first.lock(), nullptr);  // faded out and removed from the screen
    EXPECT_EQ(screen->children().size(), 1u);
    // The replacement is in place at once, but it slides in only after the clock moves, just as
    // the first one did.
    EXPECT_FALSE(containerOf(screen)->hasSlidIn());
    advance(500ms);  // t = 3 s: the second slides in
    EXPECT_TRUE(containerOf(screen)->hasSlidIn());

    // At this point the second toast is 3 s old. A timer that removed whatever its screen shows,
    // rather than its own toast, would take the second one away here.
    advance(2s + 500ms);  // t = 5.5 s: the first toast's time-out has fired
    EXPECT_EQ(textOn(screen), "second");
    advance(2s);  // t = 7.5 s: the second's own time-out
    EXPECT_EQ(coordinator->count(), 0u);
    EXPECT_TRUE(screen->children().empty());
}

// The toast slides in whole, its text's height above the screen's bottom edge.
TEST_F(ToastTest, TheToastSlidesInAsTallAsItsTextAboveTheBottom) {
    screen->view()->setFrame(CGRect::make(0, 0, 390, 844));
    coordinator->show("Thank you! Order O-1001 is on its way.", screen->view());
    advance(500ms);
    const auto container = containerOf(screen);
    ASSERT_TRUE(container && container->hasSlidIn());
    // Forces the pending layout, so that the label's frame is computed before it is read.
    container->view()->layoutIfNeeded();
    const CGRect frame = container->view()->frame();
    const CGRect label = container->toastView()->textLabel()->frame();
    EXPECT_GT(label.size.height, 10) << label.size.height;
    EXPECT_GE(frame.size.height, label.size.height) << frame.size.height;
    // The toast must end strictly above the bottom edge at 844, and the next check keeps its top
    // within the lowest 144 points, so a container stretched up the screen fails as well.
    EXPECT_LT(frame.origin.y + frame.size.height, 844);
    EXPECT_GT(frame.origin.y, 700);
}

// Above a tab bar that covers the screen's bottom, not behind it.
TEST_F(ToastTest, TheToastEndsAboveWhatCoversTheScreensBottom) {
    screen->view()->setFrame(CGRect::make(0, 0, 390, 844));
    // The inset alone represents the covered area; no tab bar view is added. The toast must then
    // end at or above 844 - 83 = 761.
    screen->setAdditionalSafeAreaInsets({0, 0, 83, 0});
    coordinator->show("Thank you! Order O-1001 is on its way.", screen->view());
    advance(500ms);
    const auto container = containerOf(screen);
    ASSERT_TRUE(container && container->hasSlidIn());
    const CGRect frame = container->view()->frame();
    EXPECT_LE(frame.origin.y + frame.size.height, 844 - 83);
    EXPECT_GT(frame.origin.y, 600);
}

// Over a tab bar with a floating action button, the toast stops a button's height above the bar,
// where it hides no part of the button; with the button hidden, a margin above the bar.
TEST_F(ToastTest, TheToastStopsAboveAShownFloatingActionButton) {
    // One layout to try, with the distance expected between the toast's lower edge and the safe
    // area's bottom: the button's side while the button is shown, 8 points while it is hidden.
    struct Case {
        bool buttonHidden;
        CGFloat rise;  // above the bottom of the screen's safe area
    };
    for (const Case& c : {Case{false, FABView::viewSide}, Case{true, 8}}) {
        SCOPED_TRACE(c.buttonHidden);
        auto window = UIWindow::make(CGRect::make(0, 0, 390, 844));
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        screen->setAdditionalSafeAreaInsets({0, 0, 83, 0});
        auto tabBar = std::make_shared<UITabBar>(CGRect::make(0, 761, 390, 83));
        screen->view()->addSubview(tabBar);
        auto button = FABView::make();
        // Puts the button in the right-hand corner directly on top of the bar: its lower edge is
        // at 761 = 844 - 83, where the bar begins.
        button->setFrame(CGRect::make(390 - FABView::viewSide, 761 - FABView::viewSide,
                                      FABView::viewSide, FABView::viewSide));
        button->setHidden(c.buttonHidden);
        screen->view()->addSubview(button);

        coordinator->show("Thank you! Claim Q-9 is on its way.", screen->view());
        advance(500ms);
        const auto container = containerOf(screen);
        ASSERT_TRUE(container && container->hasSlidIn());
        const CGRect frame = container->view()->frame();
        // The inset is read back from the view instead of assuming 83, so the expected edge
        // follows what the view reports inside the window.
        const CGFloat safeBottom = 844 - screen->view()->safeAreaInsets().bottom;
        EXPECT_DOUBLE_EQ(frame.origin.y + frame.size.height, safeBottom - c.rise);
        // Both cases use the same screen, so each pass takes away its toast, bar and button and
        // detaches the screen from the window. A button left from the first pass would still be
        // visible in the second, which expects the smaller rise.
        coordinator->removeAllToasts();
        advance(500ms);
        tabBar->removeFromSuperview();
        button->removeFromSuperview();
        window->setRootViewController(nullptr);
    }
}

// The screen's toast runs from 0 s to 5 s and the drawer's from 3 s to 8 s, so at 5 s only the
// first may be gone.
TEST_F(ToastTest, ToastsOnTwoScreensTimeOutIndependently) {
    coordinator->show("on the screen", screen->view());
    advance(3s);
    coordinator->show("in the drawer", drawer->view());
    EXPECT_EQ(coordinator->count(), 2u);
    // Now t = 5 s, when the drawer's toast is 2 s old.
    advance(2s);
    EXPECT_EQ(textOn(screen), "(none)");
    EXPECT_EQ(textOn(drawer), "in the drawer");
    advance(3s);
    EXPECT_EQ(coordinator->count(), 0u);
}

TEST_F(ToastTest, CloseButtonAndRemoveAll) {
    coordinator->show("close me", screen->view());
    // Sends the event a tap would send. The clock is not advanced before the checks, so closing
    // has to take effect at once.
    containerOf(screen)->toastView()->closeButton()->sendActions(UIControlEvent::touchUpInside);
    EXPECT_EQ(coordinator->count(), 0u);
    EXPECT_TRUE(screen->children().empty());
    coordinator->show("again", screen->view());
    coordinator->show("elsewhere", drawer->view());
    coordinator->removeAllToasts();
    EXPECT_EQ(coordinator->count(), 0u);
    EXPECT_TRUE(drawer->children().empty());
    // 6 s is past the 5 s time-out of the toasts shown above, so timers left over from removed
    // toasts would have fired by now.
    advance(6s);  // the time-outs find nothing to do
    EXPECT_EQ(coordinator->count(), 0u);
}

TEST_F(ToastTest, DefaultStyleComesFromTheTheme) {
    coordinator->show("styled", screen->view());
    const auto view = containerOf(screen)->toastView();
    EXPECT_EQ(view->accessibilityIdentifier(), "vka_toast_view");
    EXPECT_EQ(view->style().numberOfLines, 2);
    EXPECT_EQ(view->style().textFont->fontName(), "OpenSans-Semibold");
    EXPECT_EQ(view->style().textFont->pointSize(), 14);
    // A long text shows two lines at most, in the theme's toast colour.
    EXPECT_EQ(view->textLabel()->numberOfLines(), 2);
    EXPECT_EQ(view->textLabel()->textColor(), view->style().tintColor);
    EXPECT_EQ(view->textLabel()->font(), view->style().textFont);
    // The close button shows the client's close icon in the same colour.
    const auto icon = view->closeButton()->image(UIControlState::normal);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->name(), "icon_close");
    // A template image is drawn in the tint colour and not in its own colours, which is why the
    // tint is checked next.
    EXPECT_EQ(icon->renderingMode(), UIImageRenderingMode::alwaysTemplate);
    EXPECT_EQ(icon->tintColor(), view->style().tintColor);
    // Lets the toast reach its time-out before the test ends.
    advance(5s);
}

// The local detector is the real one and hides the fixture's member of the same name. It is given
// the view of the covered controller, yet must answer with the one pushed on top of it.
TEST_F(ToastTest, TargetIsTheTopOfTheCallersNavigationStack) {
    auto bottom = UIViewController::make();
    auto top = UIViewController::make();
    auto navigation = UINavigationController::make(bottom);
    navigation->pushViewController(top, false);
    VKTToastContainerTargetDetector detector;
    EXPECT_EQ(detector.getTargetController(bottom->view()), top);
}

// The real detector over a native layout in the key window.
class ToastTargetTest : public VeltraTest {
  protected:
    ToastTargetTest() {
        registerClientBundle();
        DrawerViewController::shared()->close();
        drainMainQueue();
        layout->view()->setFrame(CGRect::make(0, 0, 390, 844));
        root->addChild(layout);
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    // The drawer outlives the test, so it is closed and the queue drained again; otherwise an
    // expanded drawer would carry over into the next test.
    ~ToastTargetTest() override {
        DrawerViewController::shared()->close();
        drainMainQueue();
    }

    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 390, 844));
    std::shared_ptr<UIViewController> root = UIViewController::make();
    std::shared_ptr<OrvaneLayout> layout =
        makeNativeLayout<OrvaneLayout>(std::make_shared<RecordingEngine>());
    VKTToastContainerTargetDetector detector;
};

// The field is a subview of the content's view, so the detector has to find the controller from a
// nested view and not just by comparing it with a controller's own view.
TEST_F(ToastTargetTest, AToastRaisedInsideTheExpandedDrawerShowsOverTheDrawersContent) {
    auto content = UIViewController::make();
    auto field = UIView::make();
    content->view()->addSubview(field);
    const auto& drawer = DrawerViewController::shared();
    drawer->requestPresentation(content, true, [](bool) {});
    // The presentation is finished on the main queue, so the state is checked after the drain.
    drainMainQueue();
    ASSERT_EQ(drawer->state(), DrawerViewController::State::expanded);
    EXPECT_EQ(detector.getTargetController(field), content);
    EXPECT_EQ(detector.getTargetController(nullptr), root);  // without a view: not the drawer

    drawer->close();
    drainMainQueue();
    ASSERT_NE(drawer->state(), DrawerViewController::State::expanded);
    // The field still sits in the content's view, but with the drawer no longer expanded that
    // content is not a valid target and the answer falls back to the window's root.
    EXPECT_EQ(detector.getTargetController(field), root);
}

// The search has to go down from the window's root through the shell and the tab layout to the
// selected stack, and end at that stack's top controller.
TEST_F(ToastTargetTest, WithoutAViewTheTopOfTheNativeTabLayoutsSelectedTab) {
    auto veltra = std::make_shared<VKTVeltra>();
    auto center = std::make_shared<NotificationCenter>();
    auto shell = VKARootViewController::make(
        VKAConfiguration::fromJSON(R"({"applicationURL": "http://127.0.0.1:9/kx"})").value(),
        std::make_shared<shell_test::FakeServices>(),
        {VKAConfigurationManager::make(
             veltra, VKTDiagnostics::make(home().root() / "diagnostics.db"), center),
         center, VKTAuthenticationSession::restored(), veltra,
         [](const VKAConfiguration&, std::shared_ptr<VKTSkin>) {}});
    auto tabs = makeNativeLayout<TabBarOrvaneLayout>(std::make_shared<RecordingEngine>());
    shell->addChild(tabs);
    root->addChild(shell);  // the window's root holds the shell as a child

    const auto& controller = tabs->layoutController();
    EXPECT_EQ(detector.getTargetController(nullptr), root);  // no tabs yet
    std::vector<std::shared_ptr<NavigationController>> stacks;
    for (const char* title : {"Cases", "Tasks"}) {
        auto stack = NavigationController::make(UIViewController::make());
        stack->setTabBarItem(std::make_shared<UITabBarItem>(title, UIImage::make({30, 30})));
        stacks.push_back(stack);
    }
    controller->setTabs(stacks);
    // Pushed onto the second stack, which is then selected by index 1. Neither the first tab nor
    // the root of the second stack would satisfy the checks below.
    auto top = UIViewController::make();
    stacks[1]->pushViewController(top, false);
    controller->selectTab(1, true);
    EXPECT_EQ(detector.getTargetController(nullptr), top);
    EXPECT_EQ(detector.getTargetController(UIView::make()), top);  // a view without a screen
}

}  // namespace
