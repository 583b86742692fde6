// The view-component core: the name registries (and the "webView" entry the SDK makes at
// launch), observers, listeners and the timed error view; the error view itself; and the texts
// and fonts that screens set on labels and buttons.

#include <gtest/gtest.h>

#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIWindow.h"
#include "VeltraMobileSDK/Sources/Core/ApplicationPlugin.h"
#include "VeltraMobileSDK/Sources/ViewComponents/ButtonTitleLabelFont.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTErrorView.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTViewComponent.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTWebViewComponent.h"
#include "VeltraMobileSDK/Sources/ViewComponents/XibLocalization.h"
#include "VeltraMobileSDK/Tests/ViewComponents/ViewComponentsTestSupport.h"

namespace {

// Shared by the observers below, because the component factory creates and configures them before
// a test can hold a pointer to one. Entries stay in call order, so a test can compare the sequence
// or count one hook. The variable outlives a test, which is why the fixture's constructor empties
// it.
std::vector<std::string> hookLog;

// Turns each hook into a line of hookLog. The hooks carry no component name, so two observers of
// one component show up as repeated lines.
class LoggingObserver : public VKTViewComponentObserver {
  public:
    using VKTViewComponentObserver::VKTViewComponentObserver;
    void onConfigure(const VKTJSValue::Dictionary& configuration) override {
        // The title is read without a check for the key, so a component made while this class is
        // registered needs a configuration that holds "qxTitle".
        hookLog.push_back("configure:" + configuration.at("qxTitle").stringValue());
    }
    void onShow() override { hookLog.push_back("show"); }
    void onHide() override { hookLog.push_back("hide"); }
    void onError() override { hookLog.push_back("error"); }
};

// Same hooks under a second type, so that two registered names stand for two classes and one
// component ends up with two observers.
class SecondObserver : public LoggingObserver {
    using LoggingObserver::LoggingObserver;
};

// Offers both factory forms, without and with a window's configuration, and remembers what it was
// given. A test can then tell which form the component registry called.
class WebViewSubclass : public VKTWebViewComponent {
  public:
    using VKTWebViewComponent::VKTWebViewComponent;
    static std::shared_ptr<VKTViewComponent> make(const std::string& identifier) {
        return makeAs<WebViewSubclass>(identifier, RecordingPageWebView::make());
    }
    // The configuration is only remembered here: the recording web view is still made with one of
    // its own, so the test compares the member and not the web view's configuration.
    static std::shared_ptr<VKTViewComponent> make(
        const std::string& identifier, std::shared_ptr<WKWebViewConfiguration> configuration) {
        auto component = makeAs<WebViewSubclass>(identifier, RecordingPageWebView::make());
        component->configuration = std::move(configuration);
        return component;
    }
    // Null after the one-argument factory.
    std::shared_ptr<WKWebViewConfiguration> configuration;
};

class ViewComponentTest : public WebViewTest {
  protected:
    // The tests below look for logged lines, so the fixture asks for the debug level.
    ViewComponentTest() : WebViewTest(VKTDiagnosticLevel::debug) { hookLog.clear(); }
    // The registries are reached through static calls and outlive a test, so a name left behind
    // would change what the next one creates. A component name is removed with std::nullopt, an
    // observer name with nullptr. Names the test never registered are removed too, which spares a
    // record of those it used.
    ~ViewComponentTest() override {
        for (const char* name : {"qxPanel", "qxWeb", "webView"})
            VKTViewComponent::registerClass(std::nullopt, name);
        for (const char* name : {"qxOne", "qxTwo"})
            VKTViewComponentObserver::registerClass(nullptr, name);
    }
};

TEST_F(ViewComponentTest, ComponentsAreMadeByNameWithConfiguredObservers) {
    VKTViewComponent::registerClass<VKTViewComponent>("qxPanel");
    VKTViewComponentObserver::registerClass<LoggingObserver>("qxOne");
    VKTViewComponentObserver::registerClass<SecondObserver>("qxTwo");

    // Observers are registered before this call because they are attached while the component is
    // made. With two classes and the title "A", the log must hold "configure:A" twice by the time
    // it returns.
    auto panel =
        VKTViewComponent::makeComponent("qxPanel", "w1", pageObject(R"({"qxTitle": "A"})"));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->identifier(), "w1");
    EXPECT_EQ(panel->description(), "VKTViewComponent<w1>");
    ASSERT_EQ(panel->observers().size(), 2u);
    EXPECT_EQ(panel->observers()[0]->observedComponent(), panel);
    EXPECT_EQ(hookLog, (std::vector<std::string>{"configure:A", "configure:A"}));
    // A component made directly gets no observers, although both classes are still registered at
    // this point.
    EXPECT_TRUE(VKTViewComponent::make("direct")->observers().empty());

    VKTViewComponent::registerClass(std::nullopt, "qxPanel");
    // A name that was removed and a name that was never known give the same null result.
    EXPECT_FALSE(VKTViewComponent::makeComponent("qxPanel", "w2", {}));
    EXPECT_FALSE(VKTViewComponent::makeComponent("qxUnknown", "w3", {}));
}

TEST_F(ViewComponentTest, WebViewSubclassesTakeTheWindowsConfigurationWhenOneIsGiven) {
    VKTViewComponent::registerClass<WebViewSubclass>("qxWeb");
    auto configuration = WKWebViewConfiguration::make();
    // The fourth argument selects the factory that takes a configuration. "a" must keep the very
    // same object, while "b", made without the argument, must leave the member null.
    auto with = std::dynamic_pointer_cast<WebViewSubclass>(
        VKTViewComponent::makeComponent("qxWeb", "a", {}, configuration));
    auto without = std::dynamic_pointer_cast<WebViewSubclass>(
        VKTViewComponent::makeComponent("qxWeb", "b", {}));
    ASSERT_TRUE(with && without);
    EXPECT_EQ(with->configuration, configuration);
    EXPECT_FALSE(without->configuration);
}

TEST_F(ViewComponentTest, TheSDKsApplicationPluginRegistersTheWebViewComponentAtLaunch) {
    // Drops an entry that earlier code in the process may have made. Only then does finding the
    // component further down prove that the plug-in registered it.
    VKTViewComponent::registerClass(std::nullopt, "webView");
    ASSERT_FALSE(VKTViewComponent::makeComponent("webView", "w0", {}));

    auto plugin = std::make_shared<VeltraMobileSDK::ApplicationPlugin>();
    ASSERT_TRUE(plugin->applicationWillFinishLaunching(*UIApplication::shared(), std::nullopt));
    auto plain = std::dynamic_pointer_cast<VKTWebViewComponent>(
        VKTViewComponent::makeComponent("webView", "w1", {}));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->identifier(), "w1");
    // A page window keeps the configuration WebKit made for it.
    auto configuration = WKWebViewConfiguration::make();
    auto window = std::dynamic_pointer_cast<VKTWebViewComponent>(
        VKTViewComponent::makeComponent("webView", "w2", {}, configuration));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->webView()->configuration(), configuration);
    VKTViewComponent::registerClass(std::nullopt, "webView");
}

TEST_F(ViewComponentTest, ListenersRunInOrderAndAreRemovedOneAtATime) {
    auto component = VKTViewComponent::make("c");
    std::vector<std::string> calls;
    // Both listeners get the id "same" and differ in the captured name, so the log tells which one
    // ran. The name is captured by value because the block outlives this call; calls is captured
    // by reference and outlives the block's use.
    auto listener = [&](std::string name) {
        return std::make_shared<VKTBlockComponentEventListener>(
            "same", [&calls, name](const std::optional<VKTJSValue>& data) {
                calls.push_back(name + ":" + (data ? data->stringValue() : "none"));
            });
    };
    component->addListener(listener("first"), "saved");
    component->addListener(listener("second"), "saved");
    component->dispatch(VKTViewComponentEvent("saved", VKTJSValue(std::string("x"))));
    // Nobody listens for "other", so this dispatch must leave the two entries as they are.
    component->dispatch(VKTViewComponentEvent("other", std::nullopt));
    EXPECT_EQ(calls, (std::vector<std::string>{"first:x", "second:x"}));

    calls.clear();
    // One call removes one listener, the one added first, even though both match the id. The one
    // that is left gets the event without data and logs "second:none".
    component->removeListener("same", "saved");
    component->dispatch(VKTViewComponentEvent("saved", std::nullopt));
    EXPECT_EQ(calls, std::vector<std::string>{"second:none"});

    // The first call takes the last listener. The second finds the event known but the id gone,
    // and the third finds an event nobody ever listened for; the two cases log different texts.
    component->removeListener("same", "saved");
    component->removeListener("same", "saved");
    component->removeListener("same", "never");
    EXPECT_TRUE(logged("No listener with id=same registered for saved in c"));
    EXPECT_TRUE(logged("No listeners registered for never in c"));
}

TEST_F(ViewComponentTest, TheErrorViewIsDismissedAQuarterSecondLaterUnlessShownAgain) {
    VKTViewComponentObserver::registerClass<LoggingObserver>("qxOne");
    VKTViewComponent::registerClass<VKTViewComponent>("qxPanel");
    auto component =
        VKTViewComponent::makeComponent("qxPanel", "c", pageObject(R"({"qxTitle": "T"})"));
    const ErrorPtr error = std::make_shared<Error>("qx", 1);

    component->presentErrorView(error);
    // Held beyond the dismissal, so that the detached view can still be asked for its superview at
    // the end.
    auto shown = component->errorView();
    // A second presentation reuses the view but still runs the error hook, hence one view and two
    // "error" entries.
    component->presentErrorView(error);
    EXPECT_EQ(component->errorView(), shown);
    EXPECT_EQ(shown->superview(), component->view());
    EXPECT_EQ(std::count(hookLog.begin(), hookLog.end(), "error"), 2);

    // The delay is 250 ms and the clock stops at 200. If the next presentation did not cancel the
    // timer, the further 100 ms would pass the limit and remove the view.
    component->scheduleErrorViewDismiss();
    clock().advance(std::chrono::milliseconds(200));
    drainMainQueue();
    component->presentErrorView(error);  // cancels the pending dismissal
    clock().advance(std::chrono::milliseconds(100));
    drainMainQueue();
    EXPECT_EQ(component->errorView(), shown);

    // Two requests in a row must end in one dismissal: after the queue is drained once more the
    // log still holds a single "show".
    component->scheduleErrorViewDismiss();
    component->scheduleErrorViewDismiss();
    clock().advance(std::chrono::milliseconds(250));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return component->errorView() == nullptr; }));
    drainMainQueue();
    EXPECT_FALSE(shown->superview());
    EXPECT_EQ(std::count(hookLog.begin(), hookLog.end(), "show"), 1);
}

// Keeps the names of the invoked actions in order. The number of names is also read from inside an
// action, to tell whether the action or the delegate comes first.
class RecordingErrorDelegate : public VKTErrorViewDelegate {
  public:
    void errorViewDidInvokeAction(VKTErrorView&, const VKTErrorViewAction& action) override {
        invoked.push_back(action.name());
    }
    std::vector<std::string> invoked;
};

// Each icon is a picture at the screen's scale for the view's 64 points: a shape with clear
// space around it, not a filled square.
TEST_F(ViewComponentTest, EveryErrorIconIsAPictureAtTheViewsSize) {
    // Keeps the SDK's resources registered until the test ends, since the icons' pictures are
    // looked up there.
    const SDKResources resources;
    auto view = VKTErrorView::make({});
    for (const auto icon : {VKTErrorIcon::accessDisabled, VKTErrorIcon::missingResource,
                            VKTErrorIcon::connectionNotAvailable, VKTErrorIcon::warning}) {
        SCOPED_TRACE(std::string(rawValue(icon)));
        view->setIcon(icon);
        const auto image = view->imageView()->image();
        ASSERT_TRUE(image && image->bitmap());
        const auto& bitmap = *image->bitmap();
        // At least two pixels for each point, so 128 or more across, while the size in points
        // stays 64.
        EXPECT_GE(bitmap.width, 64 * 2u);
        EXPECT_EQ(bitmap.width, bitmap.height);
        EXPECT_EQ(image->size().width, 64);
        std::size_t clear = 0;
        std::size_t drawn = 0;
        for (const auto& pixel : bitmap.pixels) {
            // Each comparison adds 0 or 1. Partly transparent pixels, such as smoothed edges,
            // enter neither count.
            clear += pixel.alpha == 0;
            drawn += pixel.alpha == 255;
        }
        EXPECT_EQ(bitmap.at(0, 0).alpha, 0);
        // For a picture of 128 by 128, 16384 pixels, this asks for more than 3276 clear ones and
        // more than 1638 opaque ones. A filled square fails the first check and an empty picture
        // the second.
        EXPECT_GT(clear, bitmap.pixels.size() / 5);
        EXPECT_GT(drawn, bitmap.pixels.size() / 10);
    }
}

TEST_F(ViewComponentTest, TheErrorViewShowsIconMessageAndOneAction) {
    const SDKResources resources;
    auto delegate = std::make_shared<RecordingErrorDelegate>();
    auto view = VKTErrorView::make(delegate);
    EXPECT_TRUE(view->actionButton()->isHidden());
    view->setIcon(VKTErrorIcon::warning);
    ASSERT_TRUE(view->imageView()->image());
    EXPECT_EQ(view->imageView()->image()->name(), "warning");
    // The icon's pixels come from the SDK's resource.
    ASSERT_TRUE(view->imageView()->image()->bitmap());
    EXPECT_GT(view->imageView()->image()->bitmap()->width, 0u);
    EXPECT_FALSE(view->imageView()->isHidden());
    view->setIcon(std::nullopt);
    EXPECT_TRUE(view->imageView()->isHidden());

    std::vector<std::string> order;
    // The second action replaces the first, so one tap runs only "Second". Its block notes how
    // many names the delegate holds; the 0 in "second:0" shows that the block runs before the
    // delegate is told.
    view->setAction("First", [&] { order.push_back("first"); });
    view->setAction("Second",
                    [&] { order.push_back("second:" + std::to_string(delegate->invoked.size())); });
    EXPECT_EQ(view->actionButton()->title(), "Second");
    view->actionButton()->sendActions(UIControlEvent::touchUpInside);
    EXPECT_EQ(order, std::vector<std::string>{"second:0"});
    EXPECT_EQ(delegate->invoked, std::vector<std::string>{"Second"});

    // After a reset an invocation has nothing to run, so the order keeps its one entry.
    view->resetAction();
    view->invokeAction();
    EXPECT_EQ(order.size(), 1u);
    EXPECT_TRUE(view->actionButton()->isHidden());

    // Raw values must match exactly: the capital letter in "Warning" is enough to find no icon.
    EXPECT_EQ(errorIconFromRawValue("missingResource"), VKTErrorIcon::missingResource);
    EXPECT_FALSE(errorIconFromRawValue("Warning"));

    // The message must reach the label before the controller's view is loaded, and a change after
    // loading must reach it as well.
    auto controller = VKTErrorViewController::make("A", VKTErrorIcon::warning);
    EXPECT_EQ(controller->errorView()->message(), "A");
    EXPECT_EQ(controller->errorView()->messageLabel()->text(), "A");
    controller->loadViewIfNeeded();
    controller->setMessage("B");
    EXPECT_EQ(controller->errorView()->messageLabel()->text(), "B");
    EXPECT_EQ(controller->errorView()->superview(), controller->view());

    // The radius starts at 5, and layout makes it half the height: 44 / 2 = 22.
    auto button = std::make_shared<VKTErrorViewButton>(CGRect::make(0, 0, 100, 44));
    EXPECT_EQ(button->cornerRadius(), 5);
    button->layoutIfNeeded();
    EXPECT_EQ(button->cornerRadius(), 22);
}

}  // namespace

namespace {

TEST_F(ViewComponentTest, LocalisationKeysSetLabelAndButtonTexts) {
    auto label = UILabel::make();
    // A key without a translation is shown as it stands, and no key at all empties the text.
    setXibLocKey(*label, "qxUntranslatedKey");
    EXPECT_EQ(label->text(), "qxUntranslatedKey");
    setXibLocKey(*label, std::nullopt);
    EXPECT_EQ(label->text(), "");
    auto button = UIButton::make();
    setXibLocKey(*button, "qxButtonKey");
    EXPECT_EQ(button->title(), "qxButtonKey");
}

TEST_F(ViewComponentTest, ButtonTitleFontsAreSetDirectlyAndThroughAppearanceProxies) {
    auto button = UIButton::make();
    EXPECT_EQ(titleLabelFont(*button)->pointSize(), UILabel::defaultFontSize);
    setTitleLabelFont(*button, UIFont::systemFont(12));
    EXPECT_EQ(button->titleLabel()->font()->pointSize(), 12);

    // A button that draws no title reads nothing and ignores the font.
    struct ImageButton : UIButton {
        std::shared_ptr<UILabel> titleLabel() override { return nullptr; }
    };
    auto imageButton = std::make_shared<ImageButton>();
    setTitleLabelFont(*imageButton, UIFont::systemFont(12));
    EXPECT_FALSE(titleLabelFont(*imageButton));

    // The proxy is set for the rounded class and takes effect on buttons added to a window
    // afterwards. The rounded button must read 21 while the plain one beside it keeps the default
    // size.
    setTitleLabelFont(UIAppearance::appearance<VKTRoundedButton>(), UIFont::systemFont(21));
    auto window = UIWindow::make(CGRect::make(0, 0, 320, 480));
    auto rounded = std::make_shared<VKTRoundedButton>();
    auto plain = UIButton::make();
    window->addSubview(rounded);
    window->addSubview(plain);
    EXPECT_EQ(titleLabelFont(*rounded)->pointSize(), 21);
    EXPECT_EQ(titleLabelFont(*plain)->pointSize(), UILabel::defaultFontSize);
    // Appearance settings are not tied to this test's objects. Left in place, the 21 points would
    // reach rounded buttons made by later tests.
    UIAppearance::resetAll();
}

}  // namespace
