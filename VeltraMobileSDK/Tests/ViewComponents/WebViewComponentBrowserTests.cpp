// The web-view component with a real page: crash recovery on the virtual clock (of the page's
// process, and of its whole browser), a page that opens
// a component window and listens to its events through the bridge, the page's "close" event
// when its component goes away, and a component restored from its archive.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/WebViewDriver.h"
#include "VeltraMobileSDK/Sources/ViewComponents/VKTWebViewComponent.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebResourceTask.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewProxy.h"
#include "VeltraMobileSDK/Tests/ViewComponents/ViewComponentsTestSupport.h"
#include "VeltraMobileSDK/Tests/WebView/InMemoryPages.h"

namespace {

using namespace std::chrono_literals;

// The one address the in-memory page answers for, so the page's served count tells how often this
// document was loaded.
const std::string pageURL = std::string(trustedServer) + "/app/component.html";

// Shows a component with a real web view in a key window and answers its page from memory through
// the shared proxy. Time moves only when a test advances the virtual clock, while the browser's
// work arrives through the main queue and has to be waited for.
class WebViewComponentBrowserTest : public WebViewTest {
  protected:
    // Declared before the component, so the SDK's bundle is registered before the component is
    // made and stays until after it is destroyed.
    SDKResources sdkResources_;
    // The page, the component and the window are made by their member initialisers, so they
    // already exist when this body uses them.
    WebViewComponentBrowserTest() {
        VKTWebViewProxy::shared()->addResourceHandler(page);
        VKTViewComponent::registerClass<VKTWebViewComponent>("webView");
        auto navigation = UINavigationController::make(component);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
    }
    // Undoes what the constructor registered outside the fixture. The next test serves its own
    // page at the same address and must not meet this one and its old count.
    ~WebViewComponentBrowserTest() override {
        VKTViewComponent::registerClass(std::nullopt, "webView");
        VKTWebViewProxy::shared()->removeResourceHandler(page);
    }

    // The ready flag is set by the last statement of the page's script. Once it is true, the
    // events list, the close counter and the close listener are in place too.
    bool loadPage() {
        component->webView()->load(URLRequest(URL::make(pageURL)));
        return waitForScript(*component->webView(), "window.ready === true");
    }

    bool heardTermination() const { return terminations() > 0; }
    // Counts log lines by their ending, because the text before it varies with the component.
    // Lines of an earlier crash stay in the log, so a test with several crashes must compare with
    // a count taken before.
    std::ptrdiff_t terminations() const {
        return std::ranges::count_if(
            sink->messages(OSLogEntry::Source::osLog), [](const std::string& message) {
                return message.ends_with(") Web content process was terminated ಠ_ಠ. Recovering...");
            });
    }

    std::shared_ptr<InMemoryPages> page =
        std::make_shared<InMemoryPages>(pageURL,
                                        "<html><body><script>window.events = []; window.closes = 0;"
                                        "window.addEventListener('close', () => ++window.closes);"
                                        "window.ready = true;</script></body></html>");
    std::shared_ptr<VKTWebViewComponent> component = VKTWebViewComponent::make("main");
    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 320, 480));
};

TEST_F(WebViewComponentBrowserTest, ACrashedPageReloadsAfterOneSecondOfVirtualTime) {
    ASSERT_TRUE(loadPage());
    ASSERT_EQ(page->served, 1);

    component->webView()->terminateWebContentProcess();
    // The termination reaches the component through the main queue.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return heardTermination(); }, 20s));
    // The clock may move only after the termination was logged, or the time would pass before the
    // reload is scheduled. At 999 ms nothing may be served; one more millisecond completes the
    // second.
    clock().advance(999ms);
    drainMainQueue();
    EXPECT_EQ(page->served, 1);

    clock().advance(1ms);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return page->served == 2; }, 20s));
    EXPECT_TRUE(logged("Reloading webview after Web content process termination."));
    EXPECT_TRUE(waitForScript(*component->webView(), "window.ready === true"));
}

// Its browser died with it: the reload a second later loads in a browser started again.
TEST_F(WebViewComponentBrowserTest, APageWhoseBrowserDiedReloadsInANewBrowser) {
    ASSERT_TRUE(loadPage());
    // Kept until the end, to show that the page came back through a different connection.
    const auto browser = DevToolsConnection::ifRunning(DevToolsConnection::Kind::served);
    ASSERT_TRUE(browser);
    ASSERT_TRUE(killBrowserProcess(*browser));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return heardTermination(); }, 20s));
    clock().advance(1s);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return page->served == 2; }, 20s));
    EXPECT_TRUE(waitForScript(*component->webView(), "window.ready === true"));
    const auto restarted = DevToolsConnection::ifRunning(DevToolsConnection::Kind::served);
    ASSERT_TRUE(restarted);
    EXPECT_NE(restarted, browser);
}

// A script run into the page in the second between its browser's death and the reload (a plug-in's
// answer, a component's event) fails, and the page still comes back; after a second death too.
TEST_F(WebViewComponentBrowserTest, AScriptRunBeforeTheReloadDoesNotLeaveTheViewBlank) {
    ASSERT_TRUE(loadPage());
    for (int death = 1; death <= 2; ++death) {
        SCOPED_TRACE(death);
        const auto browser = DevToolsConnection::ifRunning(DevToolsConnection::Kind::served);
        ASSERT_TRUE(browser);
        // In the second round the first death's line is still in the log, so the wait is for a
        // higher count and not for the presence of a line.
        const auto before = terminations();
        ASSERT_TRUE(killBrowserProcess(*browser));
        ASSERT_TRUE(pumpMainQueueUntil([&] { return terminations() > before; }, 20s));
        // The browser is gone at this point, so the script must fail. The queue is drained before
        // the next check to let work the script left behind start a browser, if it would.
        EXPECT_FALSE(evaluateInPage(*component->webView(), "window.ready").isSuccess());
        drainMainQueue();
        EXPECT_FALSE(DevToolsConnection::ifRunning(DevToolsConnection::Kind::served))
            << "the script started a browser";
        // Read before the clock moves, so that each round expects one more request than before: 1
        // to 2, then 2 to 3.
        const int served = page->served;
        clock().advance(1s);
        ASSERT_TRUE(pumpMainQueueUntil([&] { return page->served == served + 1; }, 20s));
        EXPECT_TRUE(waitForScript(*component->webView(), "window.ready === true"));
        ASSERT_TRUE(component->webView()->url());
        EXPECT_EQ(component->webView()->url()->absoluteString(), pageURL);
    }
}

TEST_F(WebViewComponentBrowserTest, APageOpensAWindowAndHearsItsEvents) {
    ASSERT_TRUE(loadPage());
    // The name holds a quote and a newline on purpose. The page's script receives the newline as
    // an escape, and the identifier must come out of the bridge with both characters intact.
    ASSERT_TRUE(evaluateInPage(*component->webView(),
                               "window.vkt.window.open('qx\"w\\n', 'webView', {modal: false});"
                               "window.vkt.window.addEventListener('qx\"w\\n', 'qxSaved', "
                               "  data => window.events.push(data));"));
    // Asks for the children anew at each call and gives null while there are none, so that it can
    // be polled until the page's request has arrived.
    auto child = [&] {
        auto children = component->childComponents();
        return children.empty() ? nullptr : children.front();
    };
    ASSERT_TRUE(pumpMainQueueUntil([&] { return child() != nullptr; }, 20s));
    EXPECT_EQ(child()->identifier(), "qx\"w\n");
    EXPECT_EQ(component->navigationController()->topViewController(), child());

    // The page's listener arrives through the bridge, not with the script's return. An event
    // dispatched before the count is 1 would reach nobody.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return child()->listenerCount("qxSaved") == 1; }, 20s));
    child()->dispatch(VKTViewComponentEvent("qxSaved", VKTJSValue(std::string("it's \"done\"\n"))));
    ASSERT_TRUE(waitForScript(*component->webView(), "window.events.length > 0"));
    EXPECT_EQ(evaluateText(*component->webView(), "window.events[0]"), "it's \"done\"\n");
}

TEST_F(WebViewComponentBrowserTest, AReleasedComponentTellsItsPageWithACloseEvent) {
    auto closing = VKTWebViewComponent::make("qxClosing");
    closing->webView()->load(URLRequest(URL::make(pageURL)));
    ASSERT_TRUE(waitForScript(*closing->webView(), "window.ready === true"));
    // The web view has to outlive its component, or there would be no page left to ask what it
    // heard.
    const auto webView = closing->webView();

    // The line waited for is logged at the debug level, so the level is raised before the
    // component goes.
    VKTDiagnostics::shared()->setLevel(VKTDiagnosticLevel::debug);
    closing.reset();
    // Nothing returns when the event has been sent, so its log line serves as the signal. Exactly
    // one is expected.
    ASSERT_TRUE(pumpMainQueueUntil(
        [&] {
            return std::ranges::count(sink->messages(OSLogEntry::Source::osLog),
                                      "D:(VKTWebViewComponent<qxClosing>) Dispatched close event "
                                      "with error: nil.") == 1;
        },
        20s));
    EXPECT_EQ(evaluateText(*webView, "String(window.closes)"), "1");
    // The page that stays open heard nothing.
    ASSERT_TRUE(loadPage());
    EXPECT_EQ(evaluateText(*component->webView(), "String(window.closes)"), "0");
}

TEST_F(WebViewComponentBrowserTest, ARestoredComponentLoadsTheArchivedPageAgain) {
    ASSERT_TRUE(loadPage());
    PropertyList::Dictionary archive;
    component->encode(archive);
    // No load is called here: decoding alone must bring the page back from the archived address,
    // which is the second time it is served.
    auto restored = VKTWebViewComponent::decode(archive);
    EXPECT_EQ(restored->identifier(), "main");
    ASSERT_TRUE(waitForScript(*restored->webView(), "window.ready === true"));
    EXPECT_EQ(page->served, 2);
}

// The web screen kept in the application every link to its server's host, whatever the scheme or
// port: another origin on that host showed as the application's own page.
TEST_F(WebViewComponentBrowserTest, ALinkToAnotherOriginOfTheServersHostOpensOutside) {
    // The first link differs from the page in its scheme and the second in its port, while the
    // host is the same in both.
    ASSERT_TRUE(loadPage());
    for (const std::string link :
         {"http://server.example/app/other.html", "https://server.example:8443/app/other.html"}) {
        // The trailing string gives the script a plain result that does not depend on the
        // navigation it starts.
        runInPage(*component->webView(), "location.href = '" + link + "'; 'followed'");
        ASSERT_TRUE(pumpMainQueueUntil(
            [&] {
                const auto opened = UIApplication::shared()->openedURLs();
                // Opened addresses add up over time, so the link is searched for in the list and
                // not expected to be its only entry.
                return std::any_of(opened.begin(), opened.end(),
                                   [&](const URL& url) { return url.absoluteString() == link; });
            },
            20s))
            << link;
    }
    // The page was neither loaded again nor replaced: its own flag is still there after both
    // links.
    EXPECT_EQ(page->served, 1);
    EXPECT_EQ(evaluateText(*component->webView(), "String(window.ready)"), "true");
}

}  // namespace
