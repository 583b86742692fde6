/*
 * Posts the message bodies a page would send to the "plugins" script and checks two ends: what the
 * fixture plugin recorded, and the script text the web view was asked to run. Calls into the
 * plugin have taken effect when the post returns, so tests read its records at once. Scripts for
 * the page arrive later through the main queue and have to be waited for. Settlements and events
 * go out without any prompt, while property changes are held until the page has asked for them
 * through release().
 */
#include <gtest/gtest.h>

#include <thread>

#include "FixturePlugin.h"
#include "VeltraMobileSDK/Sources/WebView/PluginsScript.h"
#include "VeltraMobileSDK/Sources/WebView/VKTBridgeAccess.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSEvent.h"
#include "WebViewTestSupport.h"

namespace {

using namespace std::chrono_literals;
using Array = PropertyList::Array;

class PluginsScriptTest : public WebViewTest {
  protected:
    // The bridge is looked up among the installed scripts instead of being built here, so the
    // tests drive the same object that receives the posted messages. The cast gives null if the
    // script under that name has another type.
    PluginsScriptTest()
        : webView(RecordingWebView::make({VKTWebViewPluginClass::of<FixturePlugin>(),
                                          VKTWebViewPluginClass::of<NativeOnlyPlugin>()})),
          plugin(webView->plugin<FixturePlugin>()),
          bridge(std::dynamic_pointer_cast<PluginsScript>(
              installedScript(*webView->configuration()->userContentController(), "plugins"))) {}

    // The body is the call number, the plugin's name, the selector and the arguments, in that
    // order. Number 0 marks a call that wants no answer; another number names the promise that the
    // answer settles.
    void call(std::int64_t callNumber, const std::string& selector, Array arguments = {},
              WKFrameInfo frame = frameOf()) {
        post(*webView, "plugins",
             PropertyList(Array{callNumber, "fixture", selector, std::move(arguments)}), frame);
    }
    // Waits for the page calls sent so far.
    bool waitForScripts(std::size_t count) {
        return pumpMainQueueUntil([&] { return webView->scripts.size() >= count; });
    }
    // Updates name a property by its id, so expected texts are put together with the id looked up
    // here.
    std::string propertyId(const std::string& name) {
        return bridge->pluginASTsByName().at("fixture")->propertyNamed(name)->id();
    }
    // An answer goes through the same queues after everything sent before it, also while no
    // document can take events.
    void flushOutgoingMessages() {
        const auto before = webView->scripts.size();
        auto held = plugin->heldPromise;
        // This replaces the plugin's held promise, hence the saving before and the restoring
        // after, and it leaves one more "hold" in the plugin's calls.
        call(99, "hold:promise:");
        plugin->heldPromise->resolve();
        plugin->heldPromise = held;
        ASSERT_TRUE(waitForScripts(before + 1));
        // Takes the marker's own answer off again, so a test that expects silence finds the list
        // as long as it was.
        webView->scripts.pop_back();
    }
    std::string release() {
        std::optional<std::string> answer;
        bridge->releasePendingPropertyChanges([&](std::string script) { answer = script; });
        return answer.value_or("<none>");
    }

    // The order of these members matters: the constructor takes the plugin and the bridge from the
    // web view, which must be initialised first.
    std::shared_ptr<RecordingWebView> webView;
    std::shared_ptr<FixturePlugin> plugin;
    std::shared_ptr<PluginsScript> bridge;
};

TEST_F(PluginsScriptTest, APromiseCallResolvesWithTheNativeValue) {
    call(7, "echo::promise:", {1, "a", "surplus"});
    ASSERT_EQ(plugin->calls, std::vector<std::string>{"echo"});
    ASSERT_TRUE(waitForScripts(1));
    EXPECT_EQ(webView->scripts[0], R"(window.vkt.plugins.__resolvePromise([7,[1,"a"]]);)");
}

// The selector decides how many arguments arrive, its promise not counted: "note:" takes one, so 2
// and 3 fall away, and "echo::promise:" takes two, so a call with none gets two nulls.
TEST_F(PluginsScriptTest, ArgumentsAreFittedToTheSelector) {
    call(0, "ping");
    call(0, "note:", {"first", 2, 3});
    call(7, "hold:promise:", {"kept", "dropped"});
    call(8, "echo::promise:");
    EXPECT_EQ(plugin->calls, (std::vector<std::string>{"ping", "note", "hold", "echo"}));
    EXPECT_EQ(plugin->notes, std::vector<VKTJSValue>{"first"});
    EXPECT_EQ(plugin->heldValue, VKTJSValue("kept"));
    ASSERT_TRUE(plugin->heldPromise);
    EXPECT_EQ(plugin->heldPromise->id(), 7);
    // One script is enough: ping and note were called with number 0, and the promise of call 7
    // stays unsettled.
    ASSERT_TRUE(waitForScripts(1));
    EXPECT_EQ(webView->scripts[0], R"(window.vkt.plugins.__resolvePromise([8,[null,null]]);)");
}

TEST_F(PluginsScriptTest, SettlementsCarryTheValueOrTheSerialisedError) {
    // One held promise is settled six times and each settlement sends its own script, so a single
    // call shows all the forms.
    call(3, "hold:promise:");
    plugin->heldPromise->resolve();
    plugin->heldPromise->reject(*VKTJSCancelledError::cancelled());
    plugin->heldPromise->reject(VKTJSError("TypeError", "it's \"bad\""));
    plugin->heldPromise->settle(std::optional<Result<bool>>(Result<bool>(true)));
    // An empty optional stands for a cancelled operation and gives the same text as the explicit
    // cancellation above.
    plugin->heldPromise->settle(std::optional<Result<void>>());
    // Of a native error the message crosses to the page; its domain "Test" and code 1 do not
    // appear in the text.
    plugin->heldPromise->settle(
        std::optional<Result<void>>(Result<void>(makeError("Test", 1, "The disk is full."))));
    ASSERT_TRUE(waitForScripts(6));
    EXPECT_EQ(
        webView->scripts,
        (std::vector<std::string>{
            R"(window.vkt.plugins.__resolvePromise([3,null]);)",
            R"(window.vkt.plugins.__rejectPromise([3,["Error","CancelledError",["The operation was cancelled."]]]);)",
            R"(window.vkt.plugins.__rejectPromise([3,["Error","TypeError",["it's \"bad\""]]]);)",
            R"(window.vkt.plugins.__resolvePromise([3,true]);)",
            R"(window.vkt.plugins.__rejectPromise([3,["Error","CancelledError",["The operation was cancelled."]]]);)",
            R"(window.vkt.plugins.__rejectPromise([3,["Error","Error",["The disk is full."]]]);)",
        }));
}

TEST_F(PluginsScriptTest, APromiseResolvedWithADateSettles) {
    call(4, "hold:promise:");
    // The value counts milliseconds since the epoch: 1714558830 whole seconds give the UTC time,
    // and the remaining 250 become the fraction ".250".
    const VKTJSValue::Date date{std::chrono::milliseconds{1714558830250}};
    plugin->heldPromise->settle(std::optional<Result<VKTJSValue::Date>>(date));
    ASSERT_TRUE(waitForScripts(1));
    EXPECT_EQ(webView->scripts[0],
              R"(window.vkt.plugins.__resolvePromise([4,"2024-05-01T10:20:30.250Z"]);)");
}

TEST_F(PluginsScriptTest, EventsOfExportedPluginsReachThePage) {
    VKTJSCustomEvent show("show", 1);
    show.setBubbles(true);
    plugin->dispatchEvent(show);
    plugin->dispatchEvent(VKTJSProgressEvent("progress", true, 5, 10));
    webView->plugin<NativeOnlyPlugin>()->dispatchEvent(VKTJSEvent("ignored"));
    ASSERT_TRUE(waitForScripts(2));
    // Each event travels as its class name with the constructor arguments, type first. The three
    // common flags precede what the class adds: detail for one, the progress numbers for the
    // other.
    EXPECT_EQ(
        webView->scripts,
        (std::vector<std::string>{
            R"(window.vkt.plugins.__dispatchEvent(["fixture",["CustomEvent",["show",{"bubbles":true,"cancelable":false,"composed":false,"detail":1}]]]);)",
            R"(window.vkt.plugins.__dispatchEvent(["fixture",["ProgressEvent",["progress",{"bubbles":false,"cancelable":false,"composed":false,"lengthComputable":true,"loaded":5,"total":10}]]]);)",
        }));
}

TEST_F(PluginsScriptTest, PageListenersAndSettersReachTheirHooks) {
    // Listeners are counted, not collapsed by event name: two added and one removed leave 1.
    call(0, "didAddEventListener:", {"show"});
    call(0, "didAddEventListener:", {"show"});
    call(0, "didRemoveEventListener:", {"show"});
    call(0, "setTitle:", {"Hello"});
    EXPECT_EQ(plugin->eventListenerCount("show"), 1);
    EXPECT_EQ(plugin->title(), VKTJSValue("Hello"));
}

TEST_F(PluginsScriptTest, OnlyWhatThePluginExportsCanBeCalled) {
    call(0, "secret:", {"x"});
    call(0, "setVersion:", {"2.0"});
    call(0, "dealloc");
    EXPECT_TRUE(plugin->calls.empty());
    EXPECT_TRUE(logged("Dropped plugin call: plugin fixture does not export secret:."));
    EXPECT_TRUE(logged("Dropped plugin call: plugin fixture does not export setVersion:."));
}

TEST_F(PluginsScriptTest, CallsThatDoNotFitTheirMethodAreDropped) {
    // The call number and the method must agree: a number other than 0 needs a promise parameter,
    // and a method with one needs such a number. Setters follow the same rule.
    const struct {
        std::int64_t callNumber;
        const char* selector;
        const char* why;
    } cases[] = {
        {1, "ping", "ping has no parameter for the promise of call 1"},
        {0, "echo::promise:", "echo::promise: answers through a promise"},
        {3, "note:", "note: answers no promise"},
        {2, "setTitle:", "setTitle: answers no promise"},
    };
    for (const auto& c : cases) {
        call(c.callNumber, c.selector, {"x"});
        EXPECT_TRUE(logged(std::string("Dropped plugin call: ") + c.why + "."));
    }
    EXPECT_TRUE(plugin->calls.empty());
    // The setter's call was refused before its value was stored, so the title is still unset.
    EXPECT_FALSE(plugin->title().has_value());
}

TEST_F(PluginsScriptTest, BodiesOfTheWrongShapeAreDropped) {
    // In turn: no array, an empty one, one without arguments, a call number as text, a fractional
    // one, a plugin name that is a number, and arguments that are no array.
    const PropertyList bodies[] = {
        PropertyList("ping"),
        PropertyList(Array{}),
        PropertyList(Array{0, "fixture", "ping"}),
        PropertyList(Array{"0", "fixture", "ping", Array{}}),
        PropertyList(Array{0.5, "fixture", "ping", Array{}}),
        PropertyList(Array{0, 1, "ping", Array{}}),
        PropertyList(Array{0, "fixture", "ping", "arguments"}),
    };
    for (const auto& body : bodies)
        post(*webView, "plugins", body);
    EXPECT_TRUE(plugin->calls.empty());
    auto all = messages();
    EXPECT_EQ(std::count_if(all.begin(), all.end(),
                            [](const std::string& m) {
                                return m.find("Dropped plugin call:") != std::string::npos;
                            }),
              7);
}

TEST_F(PluginsScriptTest, CallsForAPluginTheWebViewLacksAreIgnoredQuietly) {
    // Unlike an unknown selector, an unknown plugin leaves no trace in the log, even when the call
    // carries a promise number.
    post(*webView, "plugins",
         PropertyList(Array{1, "calendar", "fetchEvents:::promise:", Array{}}));
    for (const auto& message : messages()) {
        EXPECT_EQ(message.find("calendar"), std::string::npos) << message;
        EXPECT_EQ(message.find("Dropped"), std::string::npos) << message;
    }
    EXPECT_TRUE(webView->scripts.empty());
}

TEST_F(PluginsScriptTest, OnlyTheMainFrameOfATrustedOriginReachesThePlugins) {
    // Each of these calls differs from an accepted one in a single respect: the frame's level, the
    // host, or the scheme alone.
    call(0, "ping", {}, frameOf(trustedServer, false));
    call(0, "ping", {}, frameOf("https://evil.example"));
    call(0, "ping", {}, frameOf("http://server.example"));
    EXPECT_TRUE(plugin->calls.empty());
    EXPECT_TRUE(
        logged("Refused \"plugins\" message from a sub-frame of https://server.example:443."));
    EXPECT_TRUE(
        logged("Refused \"plugins\" message from the main frame of https://evil.example:443."));

    // Origins are compared by scheme, host and port; the path "/rt" plays no part.
    VKTVeltra::shared()->setRuntimeURL(URL::make("https://runtime.example:8443/rt"));
    call(0, "ping", {}, frameOf("https://runtime.example:8443"));
    VKTVeltra::shared()->setRuntimeURL(std::nullopt);
    VKTBridgeAccess::addTrustedOrigin(*URL::make("http://127.0.0.1:4000/offline/"));
    call(0, "ping", {}, frameOf("http://127.0.0.1:4000"));
    // Removal ignores the path too: the origin was added with "/offline/" and is withdrawn with
    // "/". Of the last three pings, two therefore arrive.
    VKTBridgeAccess::removeTrustedOrigin(*URL::make("http://127.0.0.1:4000/"));
    call(0, "ping", {}, frameOf("http://127.0.0.1:4000"));
    EXPECT_EQ(plugin->calls, (std::vector<std::string>{"ping", "ping"}));
}

TEST_F(PluginsScriptTest, ChangesBeforeThePageIsReadyWaitForItsPrompt) {
    plugin->setTitle("A");
    // A later value replaces the one still waiting, so the prompt below gets "B" alone.
    plugin->setTitle("B");
    flushOutgoingMessages();
    EXPECT_TRUE(webView->scripts.empty());
    EXPECT_EQ(release(),
              R"(window.vkt.plugins.__updateProperty([")" + propertyId("title") + R"(","B"]);)");
    EXPECT_EQ(release(), "");

    // The first release also marked the page as ready, so this change goes out as a script without
    // another prompt.
    plugin->setTitle("C");
    ASSERT_TRUE(waitForScripts(1));
    EXPECT_EQ(webView->scripts[0],
              R"(window.vkt.plugins.__updateProperty([")" + propertyId("title") + R"(","C"]);)");
}

TEST_F(PluginsScriptTest, WithNothingPendingThePromptGetsEmptyText) {
    // An empty answer opens the way for later changes just as a full one does.
    EXPECT_EQ(release(), "");
    plugin->setTitle("now");
    ASSERT_TRUE(waitForScripts(1));
}

TEST_F(PluginsScriptTest, ANewDocumentGetsEveryChangeAgainThroughItsPrompt) {
    EXPECT_EQ(release(), "");
    plugin->setTitle("C");
    ASSERT_TRUE(waitForScripts(1));

    bridge->resetPageReadiness();  // a reload committed
    plugin->setTitle("D");
    flushOutgoingMessages();
    EXPECT_EQ(webView->scripts.size(), 1u);
    EXPECT_EQ(release(),
              R"(window.vkt.plugins.__updateProperty([")" + propertyId("title") + R"(","D"]);)");

    // The new document knows no earlier value, so "D" is handed over again although the previous
    // release had already delivered it.
    bridge->resetPageReadiness();  // and another, without changes in between
    EXPECT_EQ(release(),
              R"(window.vkt.plugins.__updateProperty([")" + propertyId("title") + R"(","D"]);)");
}

TEST_F(PluginsScriptTest, OnceReadyEverythingReachesThePageInTheOrderSent) {
    // Without this the two title changes would be held back and the order could not be compared.
    release();
    call(5, "hold:promise:");
    plugin->setTitle("1");
    plugin->dispatchEvent(VKTJSEvent("2"));
    plugin->heldPromise->resolve(VKTJSValue(3));
    plugin->setTitle("4");
    ASSERT_TRUE(waitForScripts(4));
    EXPECT_NE(webView->scripts[0].find(R"(,"1"])"), std::string::npos);
    EXPECT_NE(webView->scripts[1].find(R"(["2",)"), std::string::npos);
    EXPECT_NE(webView->scripts[2].find("([5,3])"), std::string::npos);
    EXPECT_NE(webView->scripts[3].find(R"(,"4"])"), std::string::npos);
}

TEST_F(PluginsScriptTest, AnswersAfterTheWebViewIsGoneAreDropped) {
    call(6, "hold:promise:");
    // The promise and the plugin are kept alive past the web view. That the bridge still expires
    // shows that neither of them owns it.
    auto promise = plugin->heldPromise;
    auto keptPlugin = plugin;
    std::weak_ptr<PluginsScript> weakBridge = bridge;
    bridge.reset();
    plugin.reset();
    webView.reset();
    EXPECT_TRUE(weakBridge.expired());
    // These three have no expectation of their own: the test passes when they return without a
    // crash.
    promise->resolve(VKTJSValue(1));
    keptPlugin->setTitle("late");
    keptPlugin->dispatchEvent(VKTJSEvent("late"));
}

using PluginsScriptDeathTest = PluginsScriptTest;

TEST_F(PluginsScriptDeathTest, PromisesAreSettledOnTheMainThreadOnly) {
    // This style runs the test again in a fresh process up to the death statement, since a plain
    // fork would carry over only the calling thread. The lines before the statement therefore run
    // there too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    call(2, "hold:promise:");
    auto promise = plugin->heldPromise;
    EXPECT_DEATH(
        std::thread([&] { promise->resolve(); }).join(),
        "Precondition failed: API called from a background thread: file .*, line [0-9]+\\.");
}

}  // namespace
