/*
 * Tests how VKTWebView registers plug-in classes, sets up its scripts and configuration, and
 * passes navigations, prompts and window requests on to plug-ins and delegates. Most tests make a
 * RecordingWebView with its own plug-in list, call a proxy or a plug-in directly as WebKit or the
 * page would, and read what the web view or a recording delegate collected. The list of registered
 * classes belongs to the process, not to a web view, so the fixture clears it after each test.
 * Events travel through the main queue, which a test has to pump or drain before it checks their
 * effect.
 */
#include <gtest/gtest.h>

#include "FixturePlugin.h"
#include "Platform/UIKit/UIViewController.h"
#include "VeltraMobileSDK/Sources/WebView/PluginsScript.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewConfiguration.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewDelegateProxies.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewProxy.h"
#include "WebViewTestSupport.h"

namespace {

// Another class with the JavaScript name "fixture".
class OtherFixturePlugin : public VKTWebViewPlugin {
  public:
    using VKTWebViewPlugin::VKTWebViewPlugin;
    // The table is a static of the function, built at the first call, so the pointer that
    // jsExport() hands out stays valid after it returns.
    static const VKTJSExport& exportTable() {
        static const VKTJSExport table = VKTJSExport::of<OtherFixturePlugin>("fixture");
        return table;
    }
    const VKTJSExport* jsExport() const override { return &exportTable(); }
};

// Records what the web view tells its delegate.
class RecordingDelegate : public VKTWebViewDelegate {
  public:
    // The URL is recorded whatever the answer is. Answering true ends the opening here, and
    // handleOpenAction is then not asked.
    bool webViewOpen(const WebViewPtr&, const URL& url) override {
        opened.push_back(url.absoluteString());
        return opensItself;
    }
    std::optional<VKTOpenedComponent> handleOpenAction(
        const WebViewPtr&, const VKTWebViewOpenAction& action) override {
        // The action is copied into the list, so a test can read it after the proxy's call has
        // returned. The component names no first member, just the web view that createWebView has
        // to return.
        openActions.push_back(action);
        return VKTOpenedComponent{nullptr, componentWebView};
    }
    bool handleCloseAction(const WebViewPtr&, const VKTWebViewCloseAction&) override {
        ++closes;
        return true;
    }

    bool opensItself = false;
    std::shared_ptr<VKTWebView> componentWebView;
    std::vector<std::string> opened;
    std::vector<VKTWebViewOpenAction> openActions;
    int closes = 0;
};

// Both events go into one list, so a test checks their order as well as their arrival.
class RecordingNavigationDelegate : public WKNavigationDelegate {
  public:
    void didCommitNavigation(const WebViewPtr&, const NavigationPtr&) override {
        events.push_back("commit");
    }
    void didFinishNavigation(const WebViewPtr&, const NavigationPtr&) override {
        events.push_back("finish");
    }
    std::vector<std::string> events;
};

class VKTWebViewTest : public WebViewTest {
  protected:
    // Runs even when an ASSERT ended the test early. A FixturePlugin left behind would make its
    // next registration in the same process stop at the precondition that
    // RegisteringAClassTwiceStops expects.
    ~VKTWebViewTest() override {
        for (const auto& pluginClass : VKTWebView::pluginClasses())
            VKTWebView::unregisterPluginClass(pluginClass);
    }
    // Gives the C++ class names in registry order, not the JavaScript names: two classes called
    // "fixture" on the page can still be told apart here.
    std::vector<std::string> registeredNames() {
        std::vector<std::string> names;
        for (const auto& pluginClass : VKTWebView::pluginClasses())
            names.push_back(pluginClass.name());
        return names;
    }
};

// The newcomer goes to the end and does not take the place of the class it replaces:
// FixturePlugin, NativeOnlyPlugin becomes NativeOnlyPlugin, OtherFixturePlugin.
TEST_F(VKTWebViewTest, AClassOfATakenNameReplacesTheOthers) {
    VKTWebView::registerPluginClass<FixturePlugin>();
    VKTWebView::registerPluginClass<NativeOnlyPlugin>();
    VKTWebView::registerPluginClass<OtherFixturePlugin>();
    EXPECT_EQ(registeredNames(),
              (std::vector<std::string>{"NativeOnlyPlugin", "OtherFixturePlugin"}));
    VKTWebView::unregisterPluginClass<FixturePlugin>();  // not registered: ignored
    VKTWebView::unregisterPluginClass<NativeOnlyPlugin>();
    EXPECT_EQ(registeredNames(), std::vector<std::string>{"OtherFixturePlugin"});
}

using VKTWebViewDeathTest = VKTWebViewTest;

TEST_F(VKTWebViewDeathTest, RegisteringAClassTwiceStops) {
    // In this style the child process runs the test again from its start, so the first
    // registration happens there too and the second one meets it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    VKTWebView::registerPluginClass<FixturePlugin>();
    EXPECT_DEATH(
        VKTWebView::registerPluginClass<FixturePlugin>(),
        "Precondition failed: Web view plugin already registered.: file .*, line [0-9]+\\.");
}

TEST_F(VKTWebViewDeathTest, TheRegistryIsUsedOnTheMainThreadOnly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The thread is started inside the statement, so it exists just in the child process. The join
    // keeps the child waiting for the precondition; destroying a thread that is still joinable
    // would end the process without the expected message.
    EXPECT_DEATH(std::thread([] { VKTWebView::registerPluginClass<FixturePlugin>(); }).join(),
                 "Precondition failed: API called from a background thread: file .*");
}

TEST_F(VKTWebViewTest, AWebViewMakesOneInstanceOfEachRegisteredClassInOrder) {
    VKTWebView::registerPluginClass<NativeOnlyPlugin>();
    VKTWebView::registerPluginClass<FixturePlugin>();
    auto webView = VKTWebView::make(CGRectZero, WKWebViewConfiguration::make());
    VKTWebView::registerPluginClass<FixtureSubclassPlugin>();  // too late for that web view
    ASSERT_EQ(webView->plugins().size(), 2u);
    // The plug-ins stand in the order of registration, which the index 1 used below for the
    // fixture relies on.
    EXPECT_EQ(webView->plugins()[0]->className(), "NativeOnlyPlugin");
    EXPECT_TRUE(webView->plugin<FixturePlugin>());
    EXPECT_FALSE(webView->plugin<FixtureSubclassPlugin>());
    // The lookup wants the class itself: asking for the base class finds none of the plug-ins
    // derived from it.
    EXPECT_FALSE(webView->plugin<VKTWebViewPlugin>());
    EXPECT_EQ(webView->plugins()[1]->context()->webView(), webView);

    // A list given to make() takes the place of the registry. Classes are still registered at this
    // point, yet the web view gets the one plug-in of its list.
    auto explicitList = VKTWebView::make(CGRectZero, WKWebViewConfiguration::make(),
                                         {VKTWebViewPluginClass::of<FixtureSubclassPlugin>()});
    ASSERT_EQ(explicitList->plugins().size(), 1u);
    EXPECT_TRUE(explicitList->plugin<FixtureSubclassPlugin>());
}

TEST_F(VKTWebViewTest, TheWebViewInstallsItsScriptsInOrderOnANewController) {
    auto configuration = WKWebViewConfiguration::make();
    auto callersController = configuration->userContentController();
    // This script must not be carried over: the web view's controller is a different one and holds
    // 4 scripts, not 5.
    callersController->addUserScript(
        WKUserScript::make("caller();", WKUserScriptInjectionTime::atDocumentStart, false));
    auto webView = VKTWebView::make(CGRectZero, configuration);

    const auto& controller = webView->configuration()->userContentController();
    EXPECT_NE(controller, callersController);
    std::vector<std::string> names;
    for (const auto& script : installedScripts(*controller))
        names.push_back(script->name());
    EXPECT_EQ(names, (std::vector<std::string>{"console", "vkt", "window", "plugins"}));
    ASSERT_EQ(controller->userScripts().size(), 4u);
    // The first script also runs in subframes, the last one in the main frame alone.
    EXPECT_FALSE(controller->userScripts()[0]->isForMainFrameOnly());
    EXPECT_TRUE(controller->userScripts()[3]->isForMainFrameOnly());
    EXPECT_TRUE(webView->configuration()->preferences()->javaScriptCanOpenWindowsAutomatically());
    EXPECT_EQ(webView->configuration()->urlSchemeHandler("https"), VKTWebViewProxy::shared());
    EXPECT_EQ(webView->configuration()->urlSchemeHandler("http"), VKTWebViewProxy::shared());
    // Must not stay set once the web view has been made.
    EXPECT_FALSE(VKTWebView::isRegisteringURLSchemeHandler());
    EXPECT_TRUE(webView->customUserAgent()->ends_with(" WKWebView/42"));
    EXPECT_FALSE(webView->allowsLinkPreview());

    // A weak pointer does not keep the script alive, so its expiry shows that nothing else, such
    // as a reference cycle, holds the bridge after the web view is gone.
    std::weak_ptr<WebViewScript> bridge = installedScript(*controller, "plugins");
    webView.reset();
    EXPECT_TRUE(bridge.expired());
    EXPECT_TRUE(controller->userScripts().empty());
    EXPECT_TRUE(controller->scriptMessageHandlerNames().empty());
}

TEST_F(VKTWebViewTest, AConfigurationWithItsOwnHTTPSHandlerKeepsIt) {
    class Handler : public WKURLSchemeHandler {
        void start(const std::shared_ptr<WKWebView>&,
                   const std::shared_ptr<WKURLSchemeTask>&) override {}
        void stop(const std::shared_ptr<WKWebView>&,
                  const std::shared_ptr<WKURLSchemeTask>&) override {}
    };
    auto handler = std::make_shared<Handler>();
    auto configuration = WKWebViewConfiguration::make();
    // The scheme is a custom one. The web view replaces the caller's script controller, but a
    // scheme handler set by the caller has to survive the set-up.
    configuration->setURLSchemeHandler(handler, "veltra-test");
    auto webView = VKTWebView::make(CGRectZero, configuration);
    EXPECT_EQ(webView->configuration()->urlSchemeHandler("veltra-test"), handler);
}

TEST_F(VKTWebViewTest, TheSDKConfigurationSharesOneProcessPool) {
    auto first = VKTWebViewConfiguration::make();
    auto second = VKTWebViewConfiguration::make();
    // Compared as pointers: both configurations must hold the very pool that VKTVeltra keeps, not
    // one of their own.
    EXPECT_EQ(first->processPool(), second->processPool());
    EXPECT_EQ(first->processPool(), VKTVeltra::shared()->webViewProcessPool());
    EXPECT_FALSE(first->allowsAirPlayForMediaPlayback());
    EXPECT_TRUE(first->allowsInlineMediaPlayback());
    EXPECT_FALSE(first->allowsPictureInPictureMediaPlayback());
    EXPECT_TRUE(first->mediaTypesRequiringUserActionForPlayback().isEmpty());
    EXPECT_TRUE(first->preferences()->javaScriptCanOpenWindowsAutomatically());
}

TEST_F(VKTWebViewTest, NavigationsReachThePluginsBeforeTheOutsideDelegate) {
    auto webView = RecordingWebView::make({VKTWebViewPluginClass::of<FixturePlugin>(),
                                           VKTWebViewPluginClass::of<NativeOnlyPlugin>()});
    auto outside = std::make_shared<RecordingNavigationDelegate>();
    webView->setNavigationDelegate(outside);
    EXPECT_EQ(webView->navigationDelegate(), outside);
    auto fixture = webView->plugin<FixturePlugin>();
    // Raises the count to 1, so that the 0 expected below proves a reset by the navigation.
    fixture->didAddEventListener(VKTJSValue("show"));

    NavigationDelegateProxy proxy;
    auto navigation = std::make_shared<WKNavigation>();
    proxy.didCommitNavigation(webView, navigation);
    proxy.didFinishNavigation(webView, navigation);
    EXPECT_EQ(fixture->eventListenerCount("show"), 0);
    // Commit and finish of one navigation count once for a plug-in, while the outside delegate
    // hears of both.
    EXPECT_EQ(webView->plugin<NativeOnlyPlugin>()->navigations, 1);
    EXPECT_EQ(outside->events, (std::vector<std::string>{"commit", "finish"}));
}

TEST_F(VKTWebViewTest, TheBridgesPromptIsAnsweredByTheBridgeOnlyForTrustedDocuments) {
    auto webView = RecordingWebView::make({VKTWebViewPluginClass::of<FixturePlugin>()});
    webView->plugin<FixturePlugin>()->setTitle("T");
    // The event follows the change through the bridge's queues.
    webView->plugin<FixturePlugin>()->dispatchEvent(VKTJSEvent("flush"));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !webView->scripts.empty(); }));
    UIDelegateProxy proxy;
    // The outer optional stays empty when the proxy never answers; the inner one is empty when it
    // answers with no text. The answer is read right after the call, so the proxy has to call back
    // before it returns.
    auto ask = [&](const std::string& prompt, const WKFrameInfo& frame) {
        std::optional<std::optional<std::string>> answer;
        proxy.runJavaScriptTextInputPanel(webView, prompt, std::nullopt, frame,
                                          [&](std::optional<std::string> text) { answer = text; });
        return answer;
    };
    const std::string command = R"({"operation":"releasePendingPropertyChanges"})";
    // Another frame learns nothing of the properties.
    EXPECT_EQ(ask(command, frameOf("https://evil.example", false)), std::optional<std::string>(""));
    // The change is still waiting although another frame asked first: the empty answer given to
    // that frame used nothing up.
    auto answer = ask(command, frameOf());
    ASSERT_TRUE(answer && *answer);
    EXPECT_NE((*answer)->find(R"(,"T"]);)"), std::string::npos);
    // An ordinary prompt is answered, but with no text. The nested optional is spelled out because
    // an empty outer one would mean that no answer came.
    EXPECT_EQ(ask("What is your name?", frameOf()),
              std::optional<std::optional<std::string>>(std::optional<std::string>()));
    EXPECT_TRUE(UIDelegateProxy::isReleasePendingPropertyChangesCommand(command));
    // Valid JSON with another operation and text that is no JSON at all both count as ordinary
    // prompts.
    EXPECT_FALSE(UIDelegateProxy::isReleasePendingPropertyChangesCommand(R"({"operation":"x"})"));
    EXPECT_FALSE(UIDelegateProxy::isReleasePendingPropertyChangesCommand("not json"));
}

TEST_F(VKTWebViewTest, WindowOpeningBecomesAnOpenActionForTheDelegate) {
    auto webView = RecordingWebView::make({});
    auto delegate = std::make_shared<RecordingDelegate>();
    webView->setDelegate(delegate);
    delegate->componentWebView = RecordingWebView::make({});
    UIDelegateProxy proxy;
    auto open = [&](const std::string& url) {
        WKNavigationAction action(URLRequest(URL::make(url)), WKNavigationType::other, frameOf(),
                                  std::nullopt);
        return proxy.createWebView(webView, WKWebViewConfiguration::make(), action, {});
    };
    // The characters &, = and + are taken out of the allowed set because they have a meaning of
    // their own in a query: the padding at the end, "0=", is sent as "0%3D".
    const std::string withAction =
        std::string(trustedServer) + "/app/x?__vlxa-action__=" +
        // Base64 of ["",{"windowName":"w","component":"c","metadata":{"modal":true}}].
        addingPercentEncoding(
            "WyIiLHsid2luZG93TmFtZSI6InciLCJjb21wb25lbnQiOiJjIiwibWV0YWRhdGEiOnsibW9kYWwiOnRydWV9fV"
            "0=",
            URLCharacterSet::urlQueryAllowed().removing("&=+"));
    EXPECT_EQ(open(withAction), delegate->componentWebView);
    ASSERT_EQ(delegate->openActions.size(), 1u);
    EXPECT_EQ(delegate->openActions[0].windowName, "w");
    EXPECT_EQ(delegate->openActions[0].metadata.at("modal"), VKTJSValue(true));
    EXPECT_TRUE(delegate->openActions[0].webViewConfiguration);

    // Without the action parameter the proxy returns no web view. The count checked further down
    // also shows that handleOpenAction was not called for this URL.
    EXPECT_EQ(open(std::string(trustedServer) + "/plain"), nullptr);
    // From here webViewOpen answers true, so the URL that gave a web view before gives none, and
    // the list of actions stays at 1.
    delegate->opensItself = true;
    EXPECT_EQ(open(withAction), nullptr);
    EXPECT_EQ(delegate->openActions.size(), 1u);

    proxy.webViewDidClose(webView);
    EXPECT_EQ(delegate->closes, 1);
}

TEST_F(VKTWebViewTest, APluginFindsTheControllerThatShowsItsWebView) {
    auto webView = RecordingWebView::make({VKTWebViewPluginClass::of<FixturePlugin>()});
    const auto& context = webView->plugin<FixturePlugin>()->context();
    // The controller is looked up at each call: the same context answers null now and finds the
    // controller once the web view is in its view.
    EXPECT_EQ(context->parentViewController(), nullptr);
    auto controller = UIViewController::make();
    controller->view()->addSubview(webView);
    EXPECT_EQ(context->parentViewController(), controller);
}

TEST_F(VKTWebViewTest, ListenerCountsFollowThePage) {
    auto webView = RecordingWebView::make({VKTWebViewPluginClass::of<FixturePlugin>()});
    auto plugin = webView->plugin<FixturePlugin>();
    // A removal without a listener leaves the count at 0 and not at -1. The calls that follow take
    // it to 1, 2 and back to 1.
    plugin->didRemoveEventListener(VKTJSValue("navigationitemselect"));
    EXPECT_EQ(plugin->eventListenerCount("navigationitemselect"), 0);
    plugin->didAddEventListener(VKTJSValue("navigationitemselect"));
    // A value that came from the page names the same event as one made natively, so both raise one
    // count.
    plugin->didAddEventListener(VKTJSValue::fromPage(PropertyList("navigationitemselect")));
    plugin->didRemoveEventListener(VKTJSValue("navigationitemselect"));
    EXPECT_EQ(plugin->eventListenerCount("navigationitemselect"), 1);
    EXPECT_EQ(plugin->eventListenerCount(VKTJSValue("navigationitemselect")), 1);
    // The listeners go with the old page, which sends no removals for them, so a new navigation
    // sets the count to 0.
    plugin->didStartNavigation();
    EXPECT_EQ(plugin->eventListenerCount("navigationitemselect"), 0);
}

TEST_F(VKTWebViewTest, EventsOfAPluginWithoutBridgeGoNowhere) {
    class Foreign : public VKTWebViewPluginContext {
        std::shared_ptr<VKTWebView> webView() const override { return nullptr; }
    };
    // A web view that is not theirs must not receive their events either.
    auto bystander = RecordingWebView::make({VKTWebViewPluginClass::of<FixturePlugin>()});
    // Scripts still queued from making the web view must arrive before the count is taken, or they
    // would look like events of the other plug-ins.
    drainMainQueue();
    const auto scriptsBefore = bystander->scripts.size();
    FixturePlugin foreign(std::make_shared<Foreign>());
    foreign.dispatchEvent(VKTJSEvent("show"));
    // This context is of the usual class, but its web view is missing, as after the web view's
    // end.
    FixturePlugin orphan(std::make_shared<WebViewPluginContext>(std::weak_ptr<VKTWebView>()));
    orphan.dispatchEvent(VKTJSEvent("show"));
    // Delivery is asynchronous: without this, the counts would be equal even if an event was on
    // its way to the bystander.
    drainMainQueue();
    EXPECT_EQ(bystander->scripts.size(), scriptsBefore);
}

}  // namespace
