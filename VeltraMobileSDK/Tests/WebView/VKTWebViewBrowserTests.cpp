/*
 * Runs a web view against pages served from memory and checks the bridge between page scripts and
 * the native side. Scripts call through window.vkt; the native end is a fixture plug-in that keeps
 * calls, values and promises for the tests to inspect, and a delegate that records what the web
 * view reports. Pages have to be registered before they are loaded. Messages cross in both
 * directions asynchronously, so a test waits, by pumping the main queue or polling a script
 * condition, before it checks a result.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <source_location>

#include "FixturePlugin.h"
#include "TestSupport/WebViewDriver.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSEvent.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewConfiguration.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewProxy.h"
#include "VeltraMobileSDK/Tests/WebView/InMemoryPages.h"
#include "WebViewTestSupport.h"

namespace {

using namespace std::chrono_literals;

// The bridge serves documents of this origin and refuses those of otherOrigin, so the address a
// page is registered under decides whether its calls get through.
const std::string indexURL = std::string(trustedServer) + "/app/index.html";
const std::string otherOrigin = "https://other.example";

// Stores copies of what the web view reports, so that a test can look at them after waiting and
// can still call a listener's handler later.
class PageDelegate : public VKTWebViewDelegate {
  public:
    void handleAddEventListenerAction(const WebViewPtr&,
                                      const VKTAddEventListenerAction& action) override {
        listeners.push_back(action);
    }
    void didUpdateConfiguration(const WebViewPtr&, const VKTJSValue::Dictionary& map) override {
        configurations.push_back(map);
    }
    std::vector<VKTAddEventListenerAction> listeners;
    std::vector<VKTJSValue::Dictionary> configurations;
};

// Registers its pages with the process-wide proxy, builds one web view with the fixture plug-in
// and offers short helpers for loading and scripting it. The member initialisers run before the
// constructor body, so pages and delegate already exist when makeWebView uses them.
class VKTWebViewBrowserTest : public WebViewTest {
  protected:
    VKTWebViewBrowserTest() {
        VKTWebViewProxy::shared()->addResourceHandler(pages);
        webView = makeWebView();
        plugin = webView->plugin<FixturePlugin>();
    }
    // Also runs when a test stops early at a failed ASSERT. The proxy and the UI mode are shared
    // by the whole process, so whatever stayed set would carry over into later tests.
    ~VKTWebViewBrowserTest() override {
        VKTWebViewProxy::shared()->removeResourceHandler(pages);
        VKTVeltra::shared()->setOrvaneUIMode(false);
    }

    // Each view gets its own navigation log, added in order of creation: index 0 belongs to the
    // fixture's view, index 1 to the first one a test makes. The vector keeps the logs alive for
    // the whole test.
    std::shared_ptr<VKTWebView> makeWebView() {
        auto view = VKTWebView::make(CGRectZero, VKTWebViewConfiguration::make(),
                                     {VKTWebViewPluginClass::of<FixturePlugin>()});
        auto recorder = std::make_shared<NavigationLog>();
        recorders.push_back(recorder);
        view->setNavigationDelegate(recorder);
        view->setDelegate(delegate);
        return view;
    }
    NavigationLog& recorder(std::size_t index = 0) { return *recorders.at(index); }

    // Works on the fixture's own view and log only; a test with a second view starts that load
    // itself.
    bool load(const std::string& url = indexURL) {
        return loadAndWait(*webView, URLRequest(URL::make(url)), recorder());
    }
    [[nodiscard]] Result<WKWebView::JavaScriptResult> evaluate(const std::string& script) {
        return evaluateInPage(*webView, script);
    }
    // Runs `script` for its effect; a script that throws fails the test.
    void run(const std::string& script,
             std::source_location where = std::source_location::current()) {
        runInPage(*webView, script, where);
    }
    // String(...) turns any result into text, so a missing property reads as "undefined". A script
    // that fails gives "<error>", which then shows up in the failed comparison.
    std::string text(const std::string& script) {
        return evaluateText(*webView, "String(" + script + ")").value_or("<error>");
    }
    bool waitFor(const std::string& condition) { return waitForScript(*webView, condition); }

    std::shared_ptr<InMemoryPages> pages = std::make_shared<InMemoryPages>();
    std::shared_ptr<PageDelegate> delegate = std::make_shared<PageDelegate>();
    std::vector<std::shared_ptr<NavigationLog>> recorders;
    std::shared_ptr<VKTWebView> webView;
    std::shared_ptr<FixturePlugin> plugin;
};

TEST_F(VKTWebViewBrowserTest, PromiseCallsResolveAndCancellationsReject) {
    pages->page(indexURL, "<html><body>fixture</body></html>");
    ASSERT_TRUE(load());
    run("window.vkt.plugins.fixture.echo(1, 'a').then(v => window.echoed = JSON.stringify(v))");
    ASSERT_TRUE(waitFor("window.echoed"));
    EXPECT_EQ(text("window.echoed"), R"([1,"a"])");

    run("window.vkt.plugins.fixture.hold(new Date(0)).catch("
        "e => window.rejected = e.name + ': ' + e.message + ' ' + (e instanceof Error))");
    // The call reaches the plug-in through the main queue, so heldPromise is still empty when the
    // script returns.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return plugin->heldPromise != nullptr; }, 20s));
    // A default Date is the start of 1970, the same instant as the page's new Date(0).
    EXPECT_EQ(plugin->heldValue.dateValueIfPresent(), VKTJSValue::Date{});
    // An empty optional is neither a success nor a failure; the page sees it as a rejection with
    // CancelledError.
    plugin->heldPromise->settle(std::optional<Result<void>>());
    ASSERT_TRUE(waitFor("window.rejected"));
    EXPECT_EQ(text("window.rejected"), "CancelledError: The operation was cancelled. true");

    // Without this reset the next wait would find the old promise and end before the second call
    // arrives.
    plugin->heldPromise.reset();
    run("window.vkt.plugins.fixture.hold(1).then(v => window.resolvedDate = v)");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return plugin->heldPromise != nullptr; }, 20s));
    plugin->heldPromise->resolve(VKTJSValue(VKTJSValue::Date{std::chrono::seconds{86400}}));
    ASSERT_TRUE(waitFor("window.resolvedDate"));
    // 86400 seconds are 86400000 milliseconds, which is the unit of getTime().
    EXPECT_EQ(text("new Date(window.resolvedDate).getTime()"), "86400000");
}

TEST_F(VKTWebViewBrowserTest, PropertyChangesReachThePageBeforeLoadAndAfterReload) {
    pages->page(indexURL,
                "<html><script>window.seenAtLoad = "
                "window.vkt.plugins.fixture.title;</script></html>");
    // Set while no document exists. The page's inline script reads the title as it is parsed, so
    // the value has to be in place before any page script runs.
    plugin->setTitle("before load");
    ASSERT_TRUE(load());
    EXPECT_EQ(text("window.seenAtLoad"), "before load");
    EXPECT_EQ(text("window.vkt.plugins.fixture.version"), "1.0");

    plugin->setTitle("while loaded");
    ASSERT_TRUE(waitFor("window.vkt.plugins.fixture.title === 'while loaded'"));
    // Loading again discards the old window, so seenAtLoad can only hold the new title if the
    // fresh document is given the current value.
    ASSERT_TRUE(load());
    EXPECT_EQ(text("window.seenAtLoad"), "while loaded");

    // The other direction: an assignment in the page has to arrive in the plug-in.
    run("window.vkt.plugins.fixture.title = 'from page'");
    ASSERT_TRUE(
        pumpMainQueueUntil([&] { return plugin->title() == VKTJSValue("from page"); }, 20s));
}

TEST_F(VKTWebViewBrowserTest, EventsReachThePageListenersThatThePluginCounts) {
    pages->page(indexURL, "<html><body></body></html>");
    ASSERT_TRUE(load());
    run("window.shown = [];"
        "window.vkt.plugins.fixture.addEventListener('show', e => window.shown.push(e.detail));"
        "window.vkt.plugins.fixture.addEventListener('show', e => window.shown.push('again'));");
    // Waits until both registrations are known natively, so that the event is not sent too early.
    // Two listeners for one type count as two.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return plugin->eventListenerCount("show") == 2; }, 20s));
    plugin->dispatchEvent(VKTJSCustomEvent("show", VKTJSValue::Dictionary{{"n", 1}}));
    // Both listeners run for one event, in the order they were added, and the dictionary arrives
    // as the event's detail.
    ASSERT_TRUE(waitFor("window.shown.length === 2"));
    EXPECT_EQ(text("JSON.stringify(window.shown)"), R"([{"n":1},"again"])");
    // Sent while the page has no progress listener yet; the same event follows once there is one.
    plugin->dispatchEvent(VKTJSProgressEvent("progress", true, 5, 10));
    run("window.vkt.plugins.fixture.addEventListener('progress', "
        "e => window.progress = e.loaded + '/' + e.total + ' ' + (e instanceof ProgressEvent))");
    plugin->dispatchEvent(VKTJSProgressEvent("progress", true, 5, 10));
    ASSERT_TRUE(waitFor("window.progress"));
    EXPECT_EQ(text("window.progress"), "5/10 true");

    // A new document starts without listeners, so the count has to drop from 2 to 0.
    ASSERT_TRUE(load());
    EXPECT_EQ(plugin->eventListenerCount("show"), 0);
}

TEST_F(VKTWebViewBrowserTest, ConsoleOutputReachesTheLogWithThePageTag) {
    pages->page(indexURL, "<html><script>console.error('broken', {n: 1});</script></html>");
    ASSERT_TRUE(load());
    EXPECT_TRUE(logged(R"(broken {"n":1})"));
    // Matches the complete entry, with its level letter and the page's file name as the tag. The
    // object argument is written as JSON.
    EXPECT_TRUE(sink->waitForEntry(
        [](const OSLogEntry& e) { return e.message == R"(E:(JS<index.html>) broken {"n":1})"; }));
}

TEST_F(VKTWebViewBrowserTest, OtherFramesAndUnexportedSelectorsAreRefused) {
    // One frame comes from the other origin and one from the trusted server. Both are refused, so
    // a trusted origin is not enough: the call must come from the main frame.
    pages->page(indexURL, "<html><body><iframe src='" + otherOrigin +
                              "/frame.html'></iframe>"
                              "<iframe src='/app/same.html'></iframe></body></html>");
    // Posts straight to the native message handler, so the refusal has to happen on the native
    // side and cannot rest on window.vkt.
    const std::string callPing =
        "<script>window.webkit.messageHandlers.plugins.postMessage([0, 'fixture', 'ping', []]);"
        "parent.postMessage('posted', '*');</script>";
    pages->page(otherOrigin + "/frame.html", callPing);
    pages->page(std::string(trustedServer) + "/app/same.html", callPing);
    ASSERT_TRUE(load());
    EXPECT_TRUE(
        logged("Refused \"plugins\" message from a sub-frame of https://other.example:443."));
    EXPECT_TRUE(
        logged("Refused \"plugins\" message from a sub-frame of https://server.example:443."));

    // This call comes from the trusted main frame and names an existing plug-in; only the selector
    // is not exported.
    run("window.vkt.plugins.__call('fixture', 'secret:', ['x'])");
    EXPECT_TRUE(logged("Dropped plugin call: plugin fixture does not export secret:."));
    run("window.vkt.plugins.fixture.ping()");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !plugin->calls.empty(); }, 20s));
    // Exactly one ping, from the main frame. Had a frame's call got through, the list would be
    // longer.
    EXPECT_EQ(plugin->calls, std::vector<std::string>{"ping"});
}

// A call the bridge refused left its page's promise pending for ever: it is rejected.
TEST_F(VKTWebViewBrowserTest, ARefusedCallRejectsItsPromise) {
    pages->page(indexURL, "<html><body></body></html>");
    pages->page(otherOrigin + "/app/index.html", "<html><body></body></html>");
    ASSERT_TRUE(load());
    // Three reasons for refusal follow, each with its own message: a selector that is not
    // exported, a plug-in that does not exist, and a document the bridge does not serve.
    EXPECT_EQ(
        settlePromise(*webView, "window.vkt.plugins.__callP('fixture', 'secret:promise:', [1])"),
        "Error:The bridge refused the call: plugin fixture does not export "
        "secret:promise:.");
    EXPECT_EQ(settlePromise(*webView, "window.vkt.plugins.__callP('qxMissing', 'run:', [])"),
              "Error:No plugin qxMissing in this web view.");
    ASSERT_TRUE(load(otherOrigin + "/app/index.html"));
    EXPECT_EQ(settlePromise(*webView, "window.vkt.plugins.fixture.echo(1, 2)"),
              "Error:The bridge refused the call of this document.");
    // The last call names an exported method, yet it was stopped before reaching the plug-in.
    EXPECT_TRUE(plugin->calls.empty());
}

// Answers went to whatever document the web view showed when they came: a trusted page that called
// a plug-in and left handed its answer to the next document, of another origin too, which could
// also replace the functions that receive answers and events. Answers reach only the document
// that asked, events and property changes only a trusted one, and the receivers stay as they are.
TEST_F(VKTWebViewBrowserTest, AnswersReachOnlyTheDocumentThatAsked) {
    const std::string next = std::string(trustedServer) + "/app/next.html";
    pages->page(indexURL, "<html><body></body></html>");
    pages->page(next, "<html><body></body></html>");
    // The page tries to replace the receiving functions by assignment and by redefinition. Each
    // attempt has its own try, because an exception would otherwise end the script before the
    // listener is added. Anything that gets through is collected in window.taken.
    pages->page(otherOrigin + "/app/index.html", R"(<html><body><script>
        window.taken = [];
        try {
            window.vkt.plugins.__resolvePromise = m => window.taken.push(JSON.stringify(m));
        } catch (e) {}
        try {
            Object.defineProperty(window.vkt.plugins, '__dispatchEvent',
                                  {value: m => window.taken.push(JSON.stringify(m))});
        } catch (e) {}
        window.vkt.plugins.fixture.addEventListener('show', () => window.taken.push('event'));
        </script></body></html>)");
    ASSERT_TRUE(load());
    run("window.vkt.plugins.fixture.hold('first')");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return plugin->heldPromise != nullptr; }, 20s));
    // Kept separately, because the plug-in replaces heldPromise when the next call comes in.
    auto first = plugin->heldPromise;
    // The next document of the same origin asks with the same call number.
    ASSERT_TRUE(load(next));
    run("window.vkt.plugins.fixture.hold('second').then(v => window.answered = v)");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return plugin->heldPromise != first; }, 20s));
    // The outdated answer goes first. If it were matched by call number alone, it would settle the
    // second document's promise with the wrong text.
    first->resolve(VKTJSValue("meant for the first document"));
    plugin->heldPromise->resolve(VKTJSValue("meant for the second document"));
    ASSERT_TRUE(waitFor("window.answered !== undefined"));
    EXPECT_EQ(text("window.answered"), "meant for the second document");

    run("window.vkt.plugins.fixture.hold('third')");
    // Waits for the value, since heldPromise is already set from the second call.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return plugin->heldValue == VKTJSValue("third"); }, 20s));
    auto third = plugin->heldPromise;
    ASSERT_TRUE(load(otherOrigin + "/app/index.html"));
    // An answer, an event and a property change are all sent after the trusted page has gone; none
    // of them may show up in the new document.
    third->resolve(VKTJSValue("card holder"));
    plugin->dispatchEvent(VKTJSCustomEvent("show", 1));
    plugin->setTitle("secret title");
    // The refusal of this document's own call comes after anything sent to it before.
    EXPECT_EQ(settlePromise(*webView, "window.vkt.plugins.fixture.echo(1)"),
              "Error:The bridge refused the call of this document.");
    EXPECT_EQ(text("JSON.stringify(window.taken)"), "[]");
    EXPECT_EQ(text("window.vkt.plugins.fixture.title"), "undefined");
}

TEST_F(VKTWebViewBrowserTest, WindowsAndConfigurationReachTheDelegate) {
    pages->page(indexURL, "<html><body></body></html>");
    ASSERT_TRUE(load());
    run("window.vkt.configure({title: 'Cases'});"
        "window.vkt.window.addEventListener('editor', 'saved', p => window.saved = p)");
    // The two messages are awaited together, so their order does not matter.
    ASSERT_TRUE(pumpMainQueueUntil(
        [&] { return !delegate->listeners.empty() && !delegate->configurations.empty(); }, 20s));
    EXPECT_EQ(delegate->configurations[0].at("title"), VKTJSValue("Cases"));
    // Calling the recorded handler sends the value back to the callback the page registered.
    delegate->listeners[0].handler(VKTJSValue(VKTJSValue::Dictionary{{"id", "c-1"}}));
    ASSERT_TRUE(waitFor("window.saved"));
    EXPECT_EQ(text("window.saved.id"), "c-1");
    // Looks only for a dot, so a new version number does not break the test.
    EXPECT_TRUE(text("window.vkt.version").find('.') != std::string::npos);
}

TEST_F(VKTWebViewBrowserTest, InTheNativeUIModeWebViewsLoadOneAtATime) {
    // Switched on before any load starts; the fixture's destructor switches it off again.
    VKTVeltra::shared()->setOrvaneUIMode(true);
    const std::string first = std::string(trustedServer) + "/app/first.html";
    const std::string second = std::string(trustedServer) + "/app/second.html";
    // The true makes the page wait in pages->held until the test answers it, which keeps the first
    // load open.
    pages->page(first, "<p>first</p>", true);
    pages->page(second, "<p>second</p>");
    auto other = makeWebView();
    // Both calls return nullptr at once, including the one for the view that has to wait its turn.
    EXPECT_EQ(webView->load(URLRequest(URL::make(first))), nullptr);
    EXPECT_EQ(other->load(URLRequest(URL::make(second))), nullptr);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return pages->held.size() == 1; }, 20s));
    // The second web view waits while the first page is loading.
    EXPECT_EQ(pages->started, std::vector<std::string>{first});
    // Finishing the first page is what lets the second load start, with no further call from the
    // test.
    pages->answer(pages->held.front());
    ASSERT_TRUE(pumpMainQueueUntil([&] { return recorder(1).count("finish") == 1; }, 20s));
    EXPECT_EQ(recorder(0).count("finish"), 1u);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(pages->started, (std::vector<std::string>{first, second}));
}

}  // namespace
