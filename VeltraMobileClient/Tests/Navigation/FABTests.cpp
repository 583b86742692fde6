/*
 * Checks the floating button without a browser. Tests change the shared FABItem, its view or a
 * page's observer, then let the simulated clock run and read back the view's state, its layer
 * animations, its constraints and the taps received. A tap travels from the view to the handler
 * held in the configuration; for a page, the observer turns it into an event on the page's
 * plug-in. The item and its view outlive each test, so the fixture clears the configuration before
 * a test and lets the animations end after it.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "Platform/UIKit/UITabBar.h"
#include "Platform/UIKit/UITouch.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/FastForward.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "TestSupport/WindowTouches.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/FabComponentObserver.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/ScrollableContentViewController.h"
#include "VeltraMobileSDK/Sources/DevicePlugins/UIWebViewPlugin.h"
#include "VeltraMobileSDK/Sources/ViewComponents/IconFontResolver.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTWebViewComponent.h"
#include "VeltraMobileSDK/Tests/ViewComponents/ViewComponentsTestSupport.h"

namespace {

using namespace std::chrono_literals;

// The page's "__ui" plug-in, recording the events it is asked to dispatch.
class RecordingUIPlugin : public UIWebViewPlugin {
  public:
    using UIWebViewPlugin::UIWebViewPlugin;
    // The event is kept here and not passed on to the base class. A detail is added only for a
    // custom event, so the two lists share their indexes only while the events received are all
    // custom ones.
    void dispatchEvent(const VKTJSEvent& event) override {
        events.push_back(event.name());
        if (auto* custom = dynamic_cast<const VKTJSCustomEvent*>(&event))
            details.push_back(custom->detail());
    }
    std::vector<std::string> events;
    std::vector<std::optional<VKTJSValue>> details;
};

// The handler that the fixture puts into its configurations. It keeps the user info of each tap in
// order, so the size of the list is the number of taps that got through.
class Taps : public FABEventHandling {
  public:
    void fabItemDidSelect(const std::optional<VKTJSValue>& userInfo) override {
        received.push_back(userInfo);
    }
    std::vector<std::optional<VKTJSValue>> received;
};

// A list screen opened by the page, with room for the button below its last rows.
class ScrollingComponent : public VKTViewComponent, public ScrollableContentViewController {
  public:
    using VKTViewComponent::VKTViewComponent;
    CGFloat bottomInset() const override { return inset; }
    void setBottomInset(CGFloat value) override { inset = value; }
    // Starts at -1, which the observer's test never expects, so reading 88 or 0 proves that the
    // setter was called.
    CGFloat inset = -1;
};

class FABTest : public VeltraTest {
  protected:
    // Animations are put on the test clock before the item is touched, so whatever these calls
    // start can be ended by settle() and the test begins with a still button.
    FABTest() {
        registerClientBundle();
        UIView::setCompletesAnimationsOnClock(true);
        FABItem::shared().setConfiguration(std::nullopt);
        FABItem::shared().setEnabled(true);
        settle();
    }
    // Settling comes first: it needs the clock-driven completions, which the last line turns off,
    // and it lets them run while the view is still attached.
    ~FABTest() override {
        settle();
        FABItem::shared().view()->detach();
        UIView::setCompletesAnimationsOnClock(false);
    }
    // An animation's completion may start the queued one, whose own completion is due on the
    // clock after it: each must run before the clock moves on, or it is left for the next test,
    // whose fresh clock would not reach it.
    void settle() { EXPECT_TRUE(fastForwardBy(1s)); }
    // Each configuration carries the same handler and a 45-point image. The text passed in is what
    // a tap later hands back, which tells one configuration from another.
    FABConfiguration configuration(std::string userInfo) {
        return FABConfiguration{std::nullopt, std::nullopt, UIImage::make({45, 45}),
                                VKTJSValue(std::move(userInfo)), taps};
    }

    std::shared_ptr<Taps> taps = std::make_shared<Taps>();
    // The view is the item's own and not a copy, so a test may act through the item and read the
    // result here, or drive the view directly.
    std::shared_ptr<FABView> view = FABItem::shared().view();
};

// The view runs one action at a time and keeps a single waiting one. Here the hide starts at once,
// the show of "b" waits, and the show of "c" takes its place.
TEST_F(FABTest, RequestsDuringAnAnimationWaitAndTheLastOneWins) {
    FABItem::shared().update(configuration("a"));
    EXPECT_TRUE(view->isAnimated());
    EXPECT_FALSE(view->isHidden());
    settle();
    EXPECT_EQ(view->circleView()->alpha(), 1);

    view->perform(FABView::Hide{});
    view->perform(FABView::Show{configuration("b")});
    view->perform(FABView::Show{configuration("c")});
    EXPECT_TRUE(view->hasQueuedAction());
    clock().advance(100ms);  // the hide ends, the last show starts
    drainMainQueue();
    EXPECT_FALSE(view->isHidden());
    EXPECT_TRUE(view->isAnimated());
    // Had "b" and "c" both been queued, one of them would still be waiting at this point.
    EXPECT_FALSE(view->hasQueuedAction());
    settle();
    EXPECT_FALSE(view->isAnimated());
}

// Disabling does two things: it clears the stored configuration at once, and it hides the view by
// an animation, so the hidden state is read only after settle().
TEST_F(FABTest, DisablingHidesAndForgetsAndADisabledItemWithNothingToHideStaysStill) {
    FABItem::shared().update(configuration("a"));
    FABItem::shared().setConfiguration(configuration("a"));
    settle();
    FABItem::shared().setEnabled(false);
    EXPECT_FALSE(FABItem::shared().configuration().has_value());
    settle();
    EXPECT_TRUE(view->isHidden());

    // The count of recorded animations is taken while the button is hidden. An update to nothing
    // must leave it unchanged, which shows that no second hide was started.
    const auto animations = UIView::recordedAnimations().size();
    FABItem::shared().update(std::nullopt);
    EXPECT_EQ(UIView::recordedAnimations().size(), animations);
}

// Only the configuration is set, with no call to update, and the tap still finds its handler. The
// limit is the view's square and not the circle: x = 90 is past the edge, while {80, 80} counts
// although the 56-point circle ends before it.
TEST_F(FABTest, ATapReachesTheHandlerOnlyInsideTheView) {
    FABItem::shared().setConfiguration(configuration("qxNew"));
    view->tap({90, 10});
    EXPECT_TRUE(taps->received.empty());
    view->tap({80, 80});  // inside the view, outside the circle
    ASSERT_EQ(taps->received.size(), 1u);
    EXPECT_EQ(taps->received[0]->stringValue(), "qxNew");
}

// A finger on the window, where the button shows above the tab bar: the touch lands on the
// circle, outside the bar's bounds, and the button takes it.
TEST_F(FABTest, AFingerOnTheWindowTapsTheButtonAboveTheTabBar) {
    auto window = UIWindow::make(CGRect::make(0, 0, 390, 844));
    auto tabs = UITabBarController::make();
    tabs->setViewControllers({UIViewController::make()});
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    // The bar gets its place before the button is attached to it. The second layout, after the
    // show, puts the button where its constraints say before the circle is measured.
    window->layoutIfNeeded();
    view->attach(tabs->tabBar(), false);
    FABItem::shared().update(configuration("qxNew"));
    FABItem::shared().setConfiguration(configuration("qxNew"));
    settle();
    window->layoutIfNeeded();
    ASSERT_FALSE(view->isHidden());

    // Converting to no view gives window coordinates, the ones the finger uses. The bar's frame
    // can be compared with them because its container fills the window.
    const auto circle = view->circleView()->convertRect(view->circleView()->bounds(), nullptr);
    // The extra point is a tolerance: the circle's lower edge may reach less than one point past
    // the top of the bar.
    EXPECT_LT(circle.origin.y + circle.size.height, tabs->tabBar()->frame().origin.y + 1)
        << "above the bar";
    tapWindow(*window,
              {circle.origin.x + circle.size.width / 2, circle.origin.y + circle.size.height / 2});
    ASSERT_EQ(taps->received.size(), 1u);
    EXPECT_EQ(taps->received[0]->stringValue(), "qxNew");
    window->setRootViewController(nullptr);
}

// The circle and the icon are both measured in the view's coordinates, so they must share the
// middle of the view's square. The 45-point image therefore does not shift or resize the 56-point
// circle.
TEST_F(FABTest, TheIconSitsInTheMiddleOfTheCircleWhenShown) {
    view->perform(FABView::Show{configuration("a")});
    settle();
    view->layoutIfNeeded();
    const auto middle = [](const CGRect& frame) {
        return CGPoint{frame.origin.x + frame.size.width / 2,
                       frame.origin.y + frame.size.height / 2};
    };
    const CGPoint centre{FABView::viewSide / 2, FABView::viewSide / 2};
    EXPECT_EQ(view->circleView()->frame().size, (CGSize{56, 56}));
    EXPECT_EQ(middle(view->circleView()->frame()), centre);
    EXPECT_EQ(middle(view->iconView()->frame()), centre);
}

TEST_F(FABTest, TheCircleShadowGrowsAndShrinksWithTheCircle) {
    const auto& circle = view->circleView()->layer();
    EXPECT_FLOAT_EQ(circle.shadowOpacity, 0.3F);
    EXPECT_EQ(circle.shadowOffset, (CGSize{4, 4}));
    const auto full = CGPath::oval(CGRect::make(0, 0, 56, 56));
    const auto none = CGPath::oval(CGRectZero);
    // The layer's own path is the full circle even before the first show. Growing and shrinking
    // are animations laid over it, read right after perform() and before settle() ends them.
    EXPECT_EQ(circle.shadowPath, full);

    view->perform(FABView::Show{configuration("a")});
    const auto* growing = circle.animation("shadowPath");
    ASSERT_NE(growing, nullptr);
    EXPECT_EQ(growing->fromValue, none);
    EXPECT_EQ(growing->toValue, full);
    // A delay of 0.1 s and a growth of 0.1 s make the shadow full 0.2 s after the show starts,
    // well within the second that settle() lets pass.
    EXPECT_DOUBLE_EQ(growing->beginTimeOffset, 0.1);  // starts with the delayed expansion
    EXPECT_DOUBLE_EQ(growing->duration, 0.1);
    EXPECT_EQ(circle.cornerRadius, 28);
    settle();

    view->perform(FABView::Hide{});
    const auto* shrinking = circle.animation("shadowPath");
    ASSERT_NE(shrinking, nullptr);
    EXPECT_EQ(shrinking->fromValue, full);
    EXPECT_EQ(shrinking->toValue, none);
    // The hide has no such delay: the shadow starts to shrink at once.
    EXPECT_DOUBLE_EQ(shrinking->beginTimeOffset, 0);
    EXPECT_EQ(circle.cornerRadius, 0);
}

// The touch methods are called directly, with no window involved. {44, 44} falls on the circle,
// and x = 100 lies outside the view.
TEST_F(FABTest, AFingerDownDarkensTheCircleUntilItLifts) {
    FABItem::shared().update(configuration("a"));
    FABItem::shared().setConfiguration(configuration("a"));
    settle();
    auto touch = std::make_shared<UITouch>();
    touch->setLocationInWindow({44, 44});
    view->touchesBegan({touch}, UIEvent{});
    const auto& effect = view->tapEffectView();
    EXPECT_EQ(effect->superview(), view->circleView());
    EXPECT_EQ(effect->backgroundColor(), UIColor::blackColor());
    // Half of the circle's 56 points, so the darkening is as round as the circle it covers.
    EXPECT_EQ(effect->layer().cornerRadius, 28);
    // The alpha is already at its final value although the 0.35 s animation has only been started;
    // the clock has not moved yet.
    EXPECT_EQ(effect->alpha(), 0.25);
    EXPECT_DOUBLE_EQ(UIView::recordedAnimations().back().duration, 0.35);

    // Lifted outside the view: the darkening goes, and there is no tap.
    touch->setLocationInWindow({100, 44});
    view->touchesEnded({touch}, UIEvent{});
    EXPECT_EQ(effect->alpha(), 0);
    // The effect leaves the circle in the fade's completion, so it is still there with alpha 0
    // until settle() runs that completion.
    EXPECT_EQ(effect->superview(), view->circleView());  // until the fade ends
    settle();
    EXPECT_EQ(effect->superview(), nullptr);
    EXPECT_TRUE(taps->received.empty());
}

TEST_F(FABTest, TheButtonFollowsItsTabBarAndDropsTheFormerOne) {
    auto tabs = UITabBarController::make();
    auto other = UITabBarController::make();
    tabs->loadViewIfNeeded();  // the bar joins its container
    other->loadViewIfNeeded();
    // Laid out once, as the platform does; the bar's frames below are the test's own.
    tabs->view()->layoutIfNeeded();
    other->view()->layoutIfNeeded();
    const auto& bar = tabs->tabBar();
    ASSERT_NE(bar->superview(), nullptr);
    bar->setFrame(CGRect::make(0, 795, 390, 49));
    view->attach(bar, false);
    // The constraint's constant is the bar's top edge. When the bar slides down by its own height,
    // from 795 to 795 + 49 = 844, the button goes with it without another attach.
    EXPECT_EQ(view->tabBarTopConstraint()->constant(), 795);
    bar->setFrame(CGRect::make(0, 844, 390, 49));  // the bars slid away
    EXPECT_EQ(view->tabBarTopConstraint()->constant(), 844);

    view->attach(other->tabBar(), true);
    const auto constraint = view->tabBarTopConstraint();
    const CGFloat constant = constraint->constant();
    // The first bar moves after the button has gone to the other one. If it were still followed,
    // the constant would become 700.
    bar->setFrame(CGRect::make(0, 700, 390, 49));
    EXPECT_EQ(constraint->constant(), constant);
}

TEST_F(FABTest, AScrollingScreenGetsRoomForTheButtonWhileItHasOne) {
    // Gives the icon name "plus" a character in a font, so the page's configuration below can name
    // it.
    IconFontResolver::shared()->configure(IconFontsMapping::mapping(
        R"({"iconFonts": {"DejaVuSans": {"icons": {"plus": {"code": "+"}}}}})"));
    auto component = std::make_shared<ScrollingComponent>("qxList");
    auto tabs = UITabBarController::make();
    tabs->setViewControllers({component});
    tabs->loadViewIfNeeded();
    // There is no window to present the tab, so its appearance is played by hand. The assertion
    // makes sure that the screen counts as presented before the observer is configured.
    component->beginAppearanceTransition(true, false);
    component->endAppearanceTransition();
    ASSERT_TRUE(component->isPresented());
    auto observer = std::make_shared<FabComponentObserver>(component);
    observer->onConfigure({{"fab", VKTJSValue::Dictionary{{"icon", "plus"}}}});
    EXPECT_EQ(component->inset, 88);
    EXPECT_EQ(FABItem::shared().view()->superview(), tabs->tabBar());
    // Hiding takes the room away but keeps the configuration: onShow brings back 88 with no new
    // onConfigure. A content change removes the room as well, and with it the button's
    // configuration.
    observer->onHide();
    EXPECT_EQ(component->inset, 0);
    observer->onShow();
    EXPECT_EQ(component->inset, 88);
    observer->onContentChange();
    EXPECT_EQ(component->inset, 0);
}

TEST_F(FABTest, APageConfiguredButtonTapBecomesFabItemClickOnTheParentPage) {
    auto pageWebView = RecordingPageWebView::makeAs<RecordingPageWebView>(
        CGRectZero, WKWebViewConfiguration::make(),
        VKTWebView::PluginClasses{VKTWebViewPluginClass::of<RecordingUIPlugin>()});
    auto page = VKTWebViewComponent::make("qxParent", pageWebView);
    auto child = VKTWebViewComponent::make("qxChild", RecordingPageWebView::make());
    IconFontResolver::shared()->configure(IconFontsMapping::mapping(
        R"({"iconFonts": {"DejaVuSans": {"icons": {"plus": {"code": "+"}}}}})"));
    auto observer = std::make_shared<FabComponentObserver>(page);
    observer->onConfigure(
        {{"fab", VKTJSValue::Dictionary{{"icon", "plus"}, {"userInfo", "qxCreate"}}}});
    ASSERT_TRUE(observer->fabConfiguration());
    // The tap is handed to the observer directly, with the user info it has stored, so this part
    // needs neither a visible button nor a presented page.
    observer->fabItemDidSelect(observer->fabConfiguration()->userInfo);
    auto plugin = pageWebView->plugin<RecordingUIPlugin>();
    ASSERT_EQ(plugin->events, (std::vector<std::string>{"fabItemClick"}));
    EXPECT_EQ(plugin->details[0]->stringValue(), "qxCreate");

    observer->onContentChange();
    EXPECT_FALSE(observer->fabConfiguration().has_value());
    observer->onConfigure({{"fab", VKTJSValue::Dictionary{{"format", "primary"}}}});
    EXPECT_FALSE(observer->fabConfiguration().has_value());  // no icon, no button
    (void)child;
}

}  // namespace
