#include <gtest/gtest.h>

#include <chrono>

#include "Platform/UIKit/UITabBar.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/FabComponentObserver.h"
#include "VeltraMobileSDK/Sources/ViewComponents/IconFontResolver.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTWebViewComponent.h"
#include "VeltraMobileSDK/Tests/ViewComponents/ViewComponentsTestSupport.h"

namespace {

using namespace std::chrono_literals;

// The page's "__ui" plug-in, recording the events it is asked to dispatch.
class RecordingUIPlugin : public VKTWebViewPlugin {
  public:
    using VKTWebViewPlugin::VKTWebViewPlugin;
    static const VKTJSExport& exportTable() {
        static const VKTJSExport table =
            VKTJSExport::of<RecordingUIPlugin>("__ui").protocol("UIWebViewPluginExport");
        return table;
    }
    const VKTJSExport* jsExport() const override { return &exportTable(); }
    void dispatchEvent(const VKTJSEvent& event) override {
        events.push_back(event.name());
        if (auto* custom = dynamic_cast<const VKTJSCustomEvent*>(&event))
            details.push_back(custom->detail());
    }
    std::vector<std::string> events;
    std::vector<std::optional<VKTJSValue>> details;
};

class Taps : public FABEventHandling {
  public:
    void fabItemDidSelect(const std::optional<VKTJSValue>& userInfo) override {
        received.push_back(userInfo);
    }
    std::vector<std::optional<VKTJSValue>> received;
};

class FABTest : public VeltraTest {
  protected:
    FABTest() {
        registerClientBundle();
        UIView::setCompletesAnimationsOnClock(true);
        FABItem::shared().setConfiguration(std::nullopt);
        FABItem::shared().setEnabled(true);
        settle();
    }
    ~FABTest() override {
        settle();
        FABItem::shared().view()->detach();
        UIView::setCompletesAnimationsOnClock(false);
    }
    void settle() {
        clock().advance(1s);
        drainMainQueue();
    }
    FABConfiguration configuration(std::string userInfo) {
        return FABConfiguration{std::nullopt, std::nullopt, UIImage::make({45, 45}),
                                VKTJSValue(std::move(userInfo)), taps};
    }

    std::shared_ptr<Taps> taps = std::make_shared<Taps>();
    std::shared_ptr<FABView> view = FABItem::shared().view();
};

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
    EXPECT_FALSE(view->hasQueuedAction());
    settle();
    EXPECT_FALSE(view->isAnimated());
}

TEST_F(FABTest, DisablingHidesAndForgetsAndADisabledItemWithNothingToHideStaysStill) {
    FABItem::shared().update(configuration("a"));
    FABItem::shared().setConfiguration(configuration("a"));
    settle();
    FABItem::shared().setEnabled(false);
    EXPECT_FALSE(FABItem::shared().configuration().has_value());
    settle();
    EXPECT_TRUE(view->isHidden());

    const auto animations = UIView::recordedAnimations().size();
    FABItem::shared().update(std::nullopt);
    EXPECT_EQ(UIView::recordedAnimations().size(), animations);
}

TEST_F(FABTest, ATapReachesTheHandlerOnlyInsideTheView) {
    FABItem::shared().setConfiguration(configuration("qxNew"));
    view->tap({90, 10});
    EXPECT_TRUE(taps->received.empty());
    view->tap({80, 80});  // inside the view, outside the circle
    ASSERT_EQ(taps->received.size(), 1u);
    EXPECT_EQ(taps->received[0]->stringValue(), "qxNew");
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
