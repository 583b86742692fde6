// Windows a page opens, beside plain Chromium running the same pages: window.open gives the page
// the new window, whose page has its opener, once the UI delegate returned a web view made with
// the configuration it was given; messages go both ways; the new page's window.close() reaches
// the delegate; and a window the delegate refuses is null.

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <boost/json.hpp>

#include <map>
#include <optional>
#include <vector>

#include "Platform/Tests/WebKit/WebKitTestSupport.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIWindow.h"
#include "Platform/WebKit/DevTools/DevToolsConnection.h"
#include "TestSupport/PlainChromium.h"
#include "TestSupport/RawHTTPServer.h"
#include "TestSupport/WebViewDriver.h"

namespace {

const char* const openerURL = "http://app.test/opener.html";

// The opening page: what it heard, and waits that fail instead of hanging.
const std::string openerPage = R"(<!doctype html><script>
window.heard = [];
addEventListener('message', e => heard.push(String(e.data)));
window.until = (test) => new Promise((resolve, reject) => {
    const start = Date.now();
    const check = () => test() ? resolve()
        : Date.now() - start > 15000 ? reject(new Error('timed out')) : setTimeout(check, 10);
    check();
});
window.heardOf = (what) => until(() => heard.includes(what));
</script><p>opener</p>)";

// The opened page tells its opener it is there, answers each message, and closes itself when
// asked to.
const std::string popupPage = R"(<!doctype html><script>
window.heard = [];
addEventListener('message', e => {
    heard.push(String(e.data));
    if (e.data === 'close') window.close();
    else e.source.postMessage('pong:' + e.data, '*');
});
if (window.opener) opener.postMessage('ready:' + location.pathname + location.search, '*');
</script><p>popup</p>)";

// The same pages from a real server, for plain Chromium.
class PageServer {
  public:
    explicit PageServer(std::map<std::string, std::string> pages)
        : pages_(std::move(pages)), server_([this](RawHTTPServer::Connection& connection) {
              const std::string& head = connection.requestHead();
              const auto start = head.find(' ') + 1;
              std::string path = head.substr(start, head.find(' ', start) - start);
              path = path.substr(0, path.find('?'));
              auto page = pages_.find(path);
              const std::string body = page == pages_.end() ? "" : page->second;
              connection.send(
                  std::string(page == pages_.end() ? "HTTP/1.1 404 Not Found" : "HTTP/1.1 200 OK") +
                  "\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
                  "\r\nConnection: close\r\n\r\n" + body);
          }) {}
    std::string url(const std::string& path) const { return server_.url(path); }

  private:
    std::map<std::string, std::string> pages_;
    RawHTTPServer server_;
};

// Runs `body`, statements of an async function that push to `log`, in the page and keeps the
// log's words in window.transcript.
std::string transcriptScript(const std::string& body) {
    return "window.transcript = undefined; (async () => { const log = []; try {\n" + body +
           "\n} catch (e) { log.push('error:' + e.message); }\n"
           "window.transcript = log.join(' '); })(); 'started'";
}

class WKWebViewWindowsBrowserTest : public WebKitBrowserTest {
  protected:
    // A UI delegate that makes the web views the page asks for, as `policy` says, and lets a
    // window go when its page closes it.
    class WindowDelegate : public WKUIDelegate {
      public:
        enum class Policy { open, refuse, otherConfiguration, drop };

        explicit WindowDelegate(WKWebViewWindowsBrowserTest& test) : test_(test) {}

        std::shared_ptr<WKWebView> createWebView(
            const WebViewPtr&, const std::shared_ptr<WKWebViewConfiguration>& configuration,
            const WKNavigationAction& action, const WKWindowFeatures& features) override {
            requests.push_back(action.request().url() ? action.request().url()->absoluteString()
                                                      : "");
            this->features.push_back(features);
            if (policy == Policy::refuse)
                return nullptr;
            auto opened = test_.makeWebView(policy == Policy::open ? configuration
                                                                   : test_.configuration->copy());
            opened->setUIDelegate(test_.windows);
            if (policy != Policy::drop)
                windows.push_back(opened);
            return opened;
        }
        void webViewDidClose(const WebViewPtr& webView) override {
            ++closed;
            std::erase(windows, webView);
        }

        Policy policy = Policy::open;
        std::vector<std::string> requests;
        std::vector<WKWindowFeatures> features;
        std::vector<std::shared_ptr<WKWebView>> windows;  // held until their pages close them
        int closed = 0;

      private:
        WKWebViewWindowsBrowserTest& test_;
    };

    WKWebViewWindowsBrowserTest() {
        handler->page(openerURL, openerPage);
        for (const std::string& query :
             {std::string(), std::string("?later"), std::string("?elsewhere"),
              std::string("?alone"), "?" + std::string(20000, 'q')})
            handler->page("http://app.test/popup.html" + query, popupPage);
        handler->page("http://pay.test/popup.html?other", popupPage);
        webView->setUIDelegate(windows);
    }

    // The opening page, hidden behind a tab bar, opens a window for each of two tabs, as the
    // bar tells it of them one after the other; both loaded.
    void openTwoTabs() {
        ASSERT_TRUE(loadAndWait(openerURL));
        run("window.opened = []; window.tabs = new EventTarget(); tabs.addEventListener('load', "
            "e => window.opened.push(String(window.open('/popup.html?later', e.detail)))); "
            "'ready'");
        for (const char* name : {"qxHome", "qxCases"}) {
            webView->evaluateJavaScript(fmt::format(
                "tabs.dispatchEvent(new CustomEvent('load', {{detail: '{}'}})); 'opened'", name));
        }
        ASSERT_TRUE(pumpMainQueueUntil([&] { return windows->windows.size() == 2; }))
            << windows->requests.size() << " windows asked for";
        EXPECT_TRUE(waitForScript("window.opened.length === 2"));
        EXPECT_TRUE(
            waitForScript("heard.filter(w => w === 'ready:/popup.html?later').length === 2"));
    }

    // The transcript of `body` in the web view's opening page, and in plain Chromium's.
    // OTHER in `body` stands for the origin of another site.
    std::pair<std::string, std::string> transcripts(const std::string& body) {
        auto withOther = [&](const std::string& origin) {
            std::string text = body;
            for (auto at = text.find("OTHER"); at != std::string::npos; at = text.find("OTHER"))
                text.replace(at, 5, "'" + origin + "'");
            return text;
        };
        std::pair<std::string, std::string> result;
        run(transcriptScript(withOther("http://pay.test")));
        result.first = waitForScript("window.transcript !== undefined")
                           ? evaluateText("window.transcript")
                           : "<no transcript>";
        const std::string session = chromium.open(server.url("/opener.html"));
        if (session.empty())
            return {result.first, "<no page>"};
        const std::string port = server.url("").substr(server.url("").rfind(':'));
        chromium.evaluate(session, transcriptScript(withOther("http://localhost" + port)));
        result.second = chromium.waitFor(session, "window.transcript !== undefined")
                            ? chromium.evaluate(session, "window.transcript")
                            : "<no transcript>";
        return result;
    }

    // The browser windows still waiting in about:blank for a web view.
    std::size_t unclaimedWindows() {
        std::size_t count = 0;
        auto targets = DevToolsConnection::served()->sendAndWait("Target.getTargets");
        for (const auto& info : targets.at("targetInfos").as_array()) {
            if (std::string_view(info.at("url").as_string()).starts_with("about:blank#"))
                ++count;
        }
        return count;
    }

    std::shared_ptr<WindowDelegate> windows = std::make_shared<WindowDelegate>(*this);
    PageServer server{{{"/opener.html", openerPage}, {"/popup.html", popupPage}}};
    PlainChromium chromium;
};

}  // namespace

// window.open gave the page null and opened the new page on its own, without opener: a sign-in
// or payment pop-up could not post its result back. The page gets the new window now, which
// its opener and it script as in Chromium, and the window's page closes it through the delegate.
TEST_F(WKWebViewWindowsBrowserTest, WindowOpenGivesThePageTheNewWindowWithItsOpener) {
    ASSERT_TRUE(loadAndWait(openerURL));
    const auto [ours, chromiums] = transcripts(R"(
        const w = window.open('/popup.html', 'qxPay', 'width=320,height=480');
        log.push(String(w));
        await heardOf('ready:/popup.html');
        log.push('ready');
        w.postMessage('ping', '*');
        await heardOf('pong:ping');
        log.push('pong');
        log.push('same:' + (window.open('', 'qxPay') === w));
        w.postMessage('close', '*');
        await until(() => w.closed);
        log.push('closed');
        // An address longer than the browser passes in a panel's text.
        const long = '/popup.html?' + 'q'.repeat(20000);
        const v = window.open(long);
        await heardOf('ready:' + long);
        v.close();
        await until(() => v.closed);
        log.push('long');
        // A window of another site, closed by its opener.
        const x = window.open(OTHER + '/popup.html?other');
        await heardOf('ready:/popup.html?other');
        x.close();
        await until(() => x.closed);
        log.push('other');)");
    EXPECT_EQ(ours, "[object Window] ready pong same:true closed long other");
    EXPECT_EQ(ours, chromiums);

    ASSERT_EQ(windows->requests.size(), 3u);
    EXPECT_EQ(windows->requests[0], "http://app.test/popup.html");
    EXPECT_EQ(windows->features[0].width, 320);
    EXPECT_EQ(windows->features[0].height, 480);
    EXPECT_EQ(windows->requests[2], "http://pay.test/popup.html?other");
    // The page sees a window closed before the browser has let its target go, which is when the
    // delegate hears of it.
    EXPECT_TRUE(pumpMainQueueUntil([&] { return windows->closed == 3; }));
    EXPECT_TRUE(windows->windows.empty());
    // The new window's page came through its own web view's handler.
    ASSERT_EQ(handler->startedBy.size(), 4u);
    EXPECT_NE(handler->startedBy[1].lock(), webView);
    EXPECT_EQ(handler->startedURLs()[1], "http://app.test/popup.html");
    EXPECT_EQ(unclaimedWindows(), 0u);
}

// A hidden page told of two tabs in a row opens a window for each (a tab bar's portal). Before,
// the second script ran while the page still waited in window.open for the first window, whose
// target the browser holds for a moment, and the event it dispatched reached no listener.
TEST_F(WKWebViewWindowsBrowserTest, ScriptsRunOneAfterTheOtherEachOpenTheirWindow) {
    ASSERT_NO_FATAL_FAILURE(openTwoTabs());
    for (auto& window : windows->windows)
        window->evaluateJavaScript("window.close()");
    EXPECT_TRUE(pumpMainQueueUntil([&] { return windows->closed == 2; }));
}

// A tab's window opened before the last one (the first tab of a tab bar, shown first) gives
// pictures of what its page shows now: the browser had it behind the last window opened, hidden,
// its frames stopped, and its pictures came late or showed it as it was.
TEST_F(WKWebViewWindowsBrowserTest, TheFirstOfTwoOpenedWindowsGivesPicturesOfItsPageNow) {
    ASSERT_NO_FATAL_FAILURE(openTwoTabs());
    const auto first = windows->windows.front();
    auto window = UIWindow::make(CGRect::make(0, 0, 390, 600));
    first->setFrame(window->bounds());
    window->addSubview(first);
    window->layoutIfNeeded();
    for (const char* colour : {"#1b2654", "#2e7d32"}) {
        ASSERT_EQ(::evaluateText(*first, fmt::format("document.body.style.background = '{}'; "
                                                     "document.body.style.margin = '0'; 'painted'",
                                                     colour)),
                  std::optional<std::string>("painted"));
        std::optional<Result<std::vector<std::uint8_t>>> png;
        first->takeSnapshot([&](auto picture) { png = std::move(picture); });
        ASSERT_TRUE(pumpMainQueueUntil([&] { return png.has_value(); }));
        ASSERT_TRUE(*png) << "no picture of the first tab";
        const auto image = UIImage::imageWithData(png->value());
        ASSERT_TRUE(image && image->bitmap());
        const auto& bitmap = *image->bitmap();
        const auto& pixel = bitmap.at(bitmap.width / 2, bitmap.height / 2);
        EXPECT_EQ(fmt::format("#{:02x}{:02x}{:02x}", pixel.red, pixel.green, pixel.blue), colour);
    }
    // Its page is shown, as its scripts see it too.
    EXPECT_EQ(::evaluateText(*first, "document.visibilityState"),
              std::optional<std::string>("visible"));
}

// A window opened without address is the page's at once: what it writes there stays, and the
// address it gives later loads through the window's web view.
TEST_F(WKWebViewWindowsBrowserTest, AnEmptyWindowIsThePagesToWriteAndNavigate) {
    ASSERT_TRUE(loadAndWait(openerURL));
    const auto [ours, chromiums] = transcripts(R"(
        const w = window.open('', 'qxLater');
        log.push(String(w), w.location.href);
        w.document.write('<p id="written">written</p>');
        await new Promise(resolve => setTimeout(resolve, 300));
        log.push(w.document.getElementById('written') ? 'kept' : 'lost');
        w.location.href = '/popup.html?later';
        await heardOf('ready:/popup.html?later');
        log.push('ready');)");
    EXPECT_EQ(ours, "[object Window] about:blank kept ready");
    EXPECT_EQ(ours, chromiums);
    ASSERT_EQ(windows->windows.size(), 1u);
    ASSERT_EQ(handler->startedBy.size(), 2u);
    EXPECT_EQ(handler->startedBy[1].lock(), windows->windows[0]);
    EXPECT_EQ(windows->windows[0]->url()->absoluteString(), "http://app.test/popup.html?later");
}

// No window for the page: none from the delegate, one nobody keeps, one it made otherwise (which
// then loads the page on its own), or one the page asked for without opener, which Chromium
// gives as null too. No browser window stays behind.
TEST_F(WKWebViewWindowsBrowserTest, AWindowThePageCannotHaveIsNull) {
    ASSERT_TRUE(loadAndWait(openerURL));
    windows->policy = WindowDelegate::Policy::refuse;
    EXPECT_EQ(evaluateText("String(window.open('/popup.html?refused', 'qxRefused'))"), "null");
    ASSERT_EQ(windows->requests.size(), 1u);
    EXPECT_TRUE(windows->windows.empty());

    // A web view that nobody keeps goes before its page could take the window.
    windows->policy = WindowDelegate::Policy::drop;
    EXPECT_EQ(evaluateText("String(window.open('/popup.html?dropped'))"), "null");
    EXPECT_TRUE(windows->windows.empty());

    windows->policy = WindowDelegate::Policy::otherConfiguration;
    EXPECT_EQ(evaluateText("String(window.open('/popup.html?elsewhere'))"), "null");
    ASSERT_EQ(windows->windows.size(), 1u);
    EXPECT_TRUE(::waitForScript(*windows->windows[0], "document.readyState === 'complete'"));
    EXPECT_EQ(::evaluateText(*windows->windows[0], "location.search + String(window.opener)"),
              "?elsewhere" + std::string("null"));

    windows->policy = WindowDelegate::Policy::open;
    const auto [ours, chromiums] = transcripts(R"(
        log.push(String(window.open('/popup.html?alone', '', 'noopener')));)");
    EXPECT_EQ(ours, "null");
    EXPECT_EQ(ours, chromiums);
    ASSERT_EQ(windows->windows.size(), 2u);
    EXPECT_TRUE(::waitForScript(*windows->windows[1], "document.readyState === 'complete'"));
    EXPECT_EQ(::evaluateText(*windows->windows[1], "location.search + String(window.opener)"),
              "?alone" + std::string("null"));
    EXPECT_EQ(windows->requests.size(), 4u);
    EXPECT_EQ(unclaimedWindows(), 0u);
}
