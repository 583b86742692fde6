#include <gtest/gtest.h>

#include "VeltraMobileSDK/Sources/WebView/ConsoleScript.h"
#include "VeltraMobileSDK/Sources/WebView/VeltraScript.h"
#include "VeltraMobileSDK/Sources/WebView/WindowScript.h"
#include "WebViewTestSupport.h"

namespace {

using Array = PropertyList::Array;
using Dictionary = PropertyList::Dictionary;

class WindowDelegate : public VKTWebViewDelegate {
  public:
    std::optional<VKTOpenedComponent> handleOpenAction(
        const WebViewPtr&, const VKTWebViewOpenAction& action) override {
        events.push_back("open " + action.windowName + " " + action.component);
        return std::nullopt;
    }
    void handleFocusAction(const WebViewPtr&, const VKTWebViewFocusAction& action) override {
        events.push_back("focus " + action.windowName);
    }
    void handleCloseChildAction(const WebViewPtr&,
                                const VKTWebViewCloseChildAction& action) override {
        events.push_back("close " + action.windowName);
    }
    void handleAddEventListenerAction(const WebViewPtr&,
                                      const VKTAddEventListenerAction& action) override {
        events.push_back("add " + action.identifier);
        listeners.push_back(action);
    }
    void handleRemoveEventListenerAction(const WebViewPtr&,
                                         const VKTRemoveEventListenerAction& action) override {
        events.push_back("remove " + action.identifier + " " + action.eventName + " " +
                         action.windowName);
    }
    void didUpdateConfiguration(const WebViewPtr&, const VKTJSValue::Dictionary& map) override {
        configurations.push_back(map);
    }

    std::vector<std::string> events;
    std::vector<VKTAddEventListenerAction> listeners;
    std::vector<VKTJSValue::Dictionary> configurations;
};

Dictionary listenerParameters(const std::string& window, const std::string& event,
                              const std::string& listener) {
    return Dictionary{{"windowName", window}, {"eventName", event}, {"listener", listener}};
}

class BridgeScriptsTest : public WebViewTest {
  protected:
    BridgeScriptsTest() : WebViewTest(VKTDiagnosticLevel::debug) { webView->setDelegate(delegate); }

    void window(PropertyList body) { post(*webView, "window", std::move(body)); }

    std::shared_ptr<RecordingWebView> webView = RecordingWebView::make({});
    std::shared_ptr<WindowDelegate> delegate = std::make_shared<WindowDelegate>();
};

TEST_F(BridgeScriptsTest, WindowActionsReachTheDelegate) {
    window(PropertyList(
        Array{"window-open",
              Dictionary{{"windowName", "w"}, {"component", "form"}, {"metadata", Dictionary{}}}}));
    window(PropertyList(Array{"window-focus", Dictionary{{"windowName", "w"}}}));
    window(PropertyList(Array{"window-close-child", Dictionary{{"windowName", "w"}}}));
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"open w form", "focus w", "close w"}));
}

TEST_F(BridgeScriptsTest, MalformedWindowMessagesAreLoggedAndIgnored) {
    const struct {
        PropertyList body;
        std::string logged;
    } cases[] = {
        {PropertyList("hello"), "Received invalid message with body: hello."},
        {PropertyList(Array{}), "Received invalid message with body: []."},
        {PropertyList(Array{"window-open", Dictionary{{"windowName", "w"}, {"component", "c"}}}),
         "The data couldn\u2019t be read because it is missing."},
        {PropertyList(Array{"window-focus"}),
         "The data couldn\u2019t be read because it is missing."},
        {PropertyList(Array{"window-maximise", Dictionary{}}),
         "Unknown action received: window-maximise."},
        {PropertyList(Array{"remove-event-listener", listenerParameters("w", "e", "l1")}),
         "No listener registered for: e inside w."},
    };
    for (const auto& c : cases) {
        window(c.body);
        EXPECT_TRUE(logged("Unable to handle action. " + c.logged)) << c.logged;
    }
    EXPECT_TRUE(delegate->events.empty());
}

TEST_F(BridgeScriptsTest, ComponentEventsReachThePageWithTheirPayload) {
    window(PropertyList(Array{"add-event-listener", listenerParameters("w\"1", "saved", "l1")}));
    ASSERT_EQ(delegate->listeners.size(), 1u);
    const auto& handler = delegate->listeners[0].handler;
    handler(VKTJSValue(VKTJSValue::Dictionary{{"id", 4}}));
    handler(std::nullopt);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return webView->scripts.size() == 2; }));
    EXPECT_EQ(webView->scripts[0],
              R"(window.vkt.__dispatchComponentEvent("w\"1", "saved", {"id":4});)");
    EXPECT_EQ(webView->scripts[1],
              R"(window.vkt.__dispatchComponentEvent("w\"1", "saved", undefined);)");
    EXPECT_TRUE(logged("Dispatched component event with error: nil."));
}

TEST_F(BridgeScriptsTest, EachOfTwoListenersOfOneEventCanBeRemoved) {
    window(PropertyList(Array{"add-event-listener", listenerParameters("w", "saved", "l1")}));
    window(PropertyList(Array{"add-event-listener", listenerParameters("w", "saved", "l2")}));
    auto first = delegate->listeners[0].handler;
    auto second = delegate->listeners[1].handler;
    // The page hands an event to all its listeners of the pair: it must arrive once.
    first(VKTJSValue(1));
    second(VKTJSValue(1));
    drainMainQueue();
    ASSERT_EQ(webView->scripts.size(), 1u);

    window(PropertyList(Array{"remove-event-listener", listenerParameters("w", "saved", "l1")}));
    second(VKTJSValue(2));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return webView->scripts.size() == 2; }));
    window(PropertyList(Array{"remove-event-listener", listenerParameters("w", "saved", "l2")}));
    window(PropertyList(Array{"remove-event-listener", listenerParameters("w", "saved", "l2")}));
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"add l1", "add l2", "remove l1 saved w",
                                                          "remove l2 saved w"}));
    EXPECT_TRUE(logged("Unable to handle action. No listener registered for: saved inside w."));
    second(VKTJSValue(3));
    drainMainQueue();
    EXPECT_EQ(webView->scripts.size(), 2u);
}

TEST_F(BridgeScriptsTest, EventsAfterTheWebViewIsGoneAreDropped) {
    window(PropertyList(Array{"add-event-listener", listenerParameters("w", "saved", "l1")}));
    auto handler = delegate->listeners[0].handler;
    std::weak_ptr<RecordingWebView> gone = webView;
    webView.reset();
    EXPECT_TRUE(gone.expired()) << "a listener must not keep its web view alive";
    handler(VKTJSValue(1));
    drainMainQueue();
    EXPECT_TRUE(gone.expired());
}

TEST_F(BridgeScriptsTest, WindowMessagesFromOtherFramesAreRefused) {
    post(*webView, "window", PropertyList(Array{"window-focus", Dictionary{{"windowName", "w"}}}),
         frameOf(trustedServer, false));
    EXPECT_TRUE(delegate->events.empty());
}

TEST_F(BridgeScriptsTest, ConfigureHandsTheMapToTheDelegate) {
    post(*webView, "vkt", PropertyList(Array{"configure", Dictionary{{"title", "Cases"}}}));
    post(*webView, "vkt", PropertyList(Array{"configure"}));
    post(*webView, "vkt", PropertyList(Array{"reconfigure", Dictionary{{"title", "x"}}}));
    post(*webView, "vkt", PropertyList("configure"));
    post(*webView, "vkt", PropertyList(Array{"configure", Dictionary{}}),
         frameOf("https://evil.example"));
    ASSERT_EQ(delegate->configurations.size(), 2u);
    EXPECT_EQ(delegate->configurations[0], (VKTJSValue::Dictionary{{"title", "Cases"}}));
    EXPECT_TRUE(delegate->configurations[1].empty());
}

TEST_F(BridgeScriptsTest, TheVeltraScriptCarriesTheSDKVersion) {
    auto script = VeltraScript(webView).userScript();
    EXPECT_EQ(script->source().find("##version##"), std::string::npos);
    const auto version = VKTVeltra::shared()->version();
    EXPECT_NE(script->source().find("'" + std::to_string(version.major) + "." +
                                    std::to_string(version.minor) + "." +
                                    std::to_string(version.patch) + "'"),
              std::string::npos);
    EXPECT_TRUE(script->isForMainFrameOnly());
}

struct ConsoleCase {
    VKTDiagnosticLevel logLevel;
    PropertyList body;
    std::optional<std::string> entry;
};

TEST_F(BridgeScriptsTest, ConsoleOutputReachesTheLogAtItsLevel) {
    const ConsoleCase cases[] = {
        {VKTDiagnosticLevel::error, PropertyList(Array{1, "broken"}), "E:(JS<index.html>) broken"},
        {VKTDiagnosticLevel::info, PropertyList(Array{4, "detail"}), std::nullopt},
        {VKTDiagnosticLevel::debug, PropertyList(Array{4, "detail"}), "D:(JS<index.html>) detail"},
        {VKTDiagnosticLevel::verbose, PropertyList(Array{5, "five"}), std::nullopt},
        {VKTDiagnosticLevel::verbose, PropertyList(Array{0, "zero"}), std::nullopt},
        {VKTDiagnosticLevel::warning, PropertyList(Array{2, "a", "b", "last"}),
         "W:(JS<index.html>) last"},
        {VKTDiagnosticLevel::verbose, PropertyList(Array{3}), std::nullopt},
        {VKTDiagnosticLevel::verbose, PropertyList("3"), std::nullopt},
    };
    for (const auto& c : cases) {
        sink->clear();
        VKTDiagnostics::shared()->setLevel(c.logLevel);
        post(*webView, "console", c.body, frameOf("https://other.example", false));
        if (c.entry) {
            EXPECT_TRUE(sink->waitForEntry([&](const OSLogEntry& e) {
                return e.message == *c.entry;
            })) << *c.entry;
        }
    }
    // Nothing else was written: each case above that writes was found on its own.
    VKTDiagnostics::shared()->setLevel(VKTDiagnosticLevel::verbose);
    post(*webView, "console", PropertyList(Array{3, "marker"}));
    EXPECT_TRUE(logged("marker"));
    for (const auto& message : messages())
        EXPECT_EQ(message.find("JS<index.html>) detail"), std::string::npos);
}

}  // namespace
