#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "Platform/Tests/WebKit/PageProxyTestSupport.h"
#include "Platform/Tests/WebKit/WebKitTestSupport.h"
#include "Platform/WebKit/DevTools/DevToolsConnection.h"
#include "Platform/WebKit/DevTools/PageProxy.h"
#include "Platform/WebKit/DevTools/ResponseRelay.h"
#include "TestSupport/WebViewDriver.h"

namespace {

using webpage::PageProxy;

// A script that fetches `url` and keeps how it settled in window.settled: "status N" or the
// error's name.
std::string fetchInto(const std::string& url, const std::string& as) {
    return fmt::format(
        "window.{1} = undefined; fetch('{0}').then(r => window.{1} = 'status ' + r.status,"
        " e => window.{1} = e.name)",
        url, as);
}

class PageProxyChallengeBrowserTest : public WebKitBrowserTest {
  protected:
    // The served page, and its "/answer", which a fetch of it gets while it is served.
    static constexpr const char* pageURL = "http://qx.example/index.html";
    PageProxyChallengeBrowserTest() {
        handler->page(pageURL, "<p>qx</p>");
        handler->on("http://qx.example/answer",
                    StubResponse{.body = "served", .contentType = "text/plain"});
    }

    // How a fetch of "/answer" by `view` settled ("<pending>" when it did not, which fails the
    // test).
    static std::string answerTo(WKWebView& view) {
        runInPage(view, fetchInto("/answer", "next"));
        if (!::waitForScript(view, "window.next !== undefined"))
            return "<pending>";
        return ::evaluateText(view, "window.next").value_or("<no text>");
    }
    // How a fetch of "/answer" by a new view of the page settled.
    std::string answerToANewView() {
        auto another = makeWebView();
        if (!loadAndWait(another, URLRequest(URL::make(pageURL))))
            return "<not loaded>";
        return answerTo(*another);
    }
};

// Whatever a page fetches, and whatever its server answers, the proxy's credential stays with
// the browser: a 407 from a server (in the proxy's realm or another) or a request to one of the
// program's own ports fails as it would for a page the browser loaded itself, and the page's next
// request, a reload and a new page are all served. Before, such an answer reached the browser as
// the proxy's own challenge: the browser dropped its credential (or waited for it for good), and
// nothing it sent was served again.
TEST_F(PageProxyChallengeBrowserTest, NoAnswerOrTargetTakesTheProxysCredentialAway) {
    for (const char* realm : {"veltra", "qx"}) {
        handler->on(
            fmt::format("http://qx.example/challenge-{}", realm),
            StubResponse{.status = 407,
                         .body = "challenged",
                         .contentType = "text/plain",
                         .headers = HTTPHeaderFields{
                             {"Proxy-Authenticate", fmt::format("Basic realm=\"{}\"", realm)}}});
    }
    handler->on("http://other.qx.example/challenge",
                StubResponse{.status = 407,
                             .body = "challenged",
                             .contentType = "text/plain",
                             .headers = HTTPHeaderFields{
                                 {"Proxy-Authenticate", "Basic realm=\"veltra\""},
                                 {"Access-Control-Allow-Origin", "http://qx.example"}}});
    ASSERT_TRUE(loadAndWait(pageURL));
    // Another origin's, from an XMLHttpRequest.
    run("window.sent = undefined; const request = new XMLHttpRequest();"
        "request.open('GET', 'http://other.qx.example/challenge');"
        "request.onloadend = () => window.sent = request.status; request.send();");
    ASSERT_TRUE(waitForScript("window.sent !== undefined"));
    EXPECT_EQ(evaluateText("String(window.sent)"), "0");
    EXPECT_EQ(answerTo(*webView), "status 200");
    const std::vector<std::string> targets = {
        "/challenge-veltra",
        "/challenge-qx",
        fmt::format("http://127.0.0.1:{}/", PageProxy::shared().port()),
        fmt::format("http://localhost:{}/", PageProxy::shared().port()),
        fmt::format("http://localhost:{}/", webpage::ResponseRelay::shared().port()),
    };
    for (const auto& target : targets) {
        run(fetchInto(target, "settled"));
        ASSERT_TRUE(waitForScript("window.settled !== undefined")) << target;
        EXPECT_EQ(evaluateText("window.settled"), "TypeError") << target;
        EXPECT_EQ(answerTo(*webView), "status 200") << target;
    }
    // Nothing aimed at the program's own ports reached a handler.
    for (const auto& url : handler->startedURLs())
        EXPECT_EQ(url.find("127.0.0.1"), std::string::npos) << url;
    for (const auto& url : handler->startedURLs())
        EXPECT_EQ(url.find("localhost"), std::string::npos) << url;
    ASSERT_TRUE(loadAndWait(pageURL));
    EXPECT_EQ(answerTo(*webView), "status 200");
    EXPECT_EQ(answerToANewView(), "status 200");
}

// A server's challenge reaches the page as its answer, as in a browser with nobody to ask: the
// fetch settles with the 401 and its fields. Before, it stayed pending for good.
TEST_F(PageProxyChallengeBrowserTest, AServersChallengeSettlesTheRequest) {
    handler->on(
        "http://qx.example/private",
        StubResponse{.status = 401,
                     .body = "who are you",
                     .contentType = "text/plain",
                     .headers = HTTPHeaderFields{{"WWW-Authenticate", "Basic realm=\"qx\""}}});
    ASSERT_TRUE(loadAndWait(pageURL));
    run("window.settled = undefined; fetch('/private').then(async r => window.settled ="
        " r.status + ' ' + r.headers.get('WWW-Authenticate') + ' ' + await r.text(),"
        " e => window.settled = e.name)");
    ASSERT_TRUE(waitForScript("window.settled !== undefined"));
    EXPECT_EQ(evaluateText("window.settled"), "401 Basic realm=\"qx\" who are you");
    run("window.sent = undefined; const request = new XMLHttpRequest();"
        "request.open('GET', '/private'); request.onloadend = () => window.sent = request.status"
        " + ' ' + request.getResponseHeader('WWW-Authenticate');"
        "request.send();");
    ASSERT_TRUE(waitForScript("window.sent !== undefined"));
    EXPECT_EQ(evaluateText("window.sent"), "401 Basic realm=\"qx\"");
}

// The browser loses the proxy's credential with its network service, which it starts again by
// itself: the credential is given again, and the page's next fetch, the ones after it and a new
// page are served. Before, the browser asked for it nobody but a person, and every request of
// the served pages waited for good.
TEST_F(PageProxyChallengeBrowserTest, ACredentialLostWithTheNetworkServiceIsGivenAgain) {
    ASSERT_TRUE(loadAndWait(pageURL));
    auto browser = DevToolsConnection::ifRunning(DevToolsConnection::Kind::served);
    ASSERT_TRUE(browser);
    ASSERT_TRUE(killNetworkService(*browser));
    for (int fetch = 0; fetch < 3; ++fetch)
        EXPECT_EQ(answerTo(*webView), "status 200") << fetch;
    EXPECT_EQ(answerToANewView(), "status 200");
}

// Anyone may send requests without the credential, as the browser does once it lost it. A flood
// of them, all at once, is challenged as before and starts nothing, while the page's fetches
// are served; those that wait for the browser to be given its credential again are bounded, the
// rest are challenged at once.
TEST_F(PageProxyChallengeBrowserTest, AFloodWithoutTheCredentialIsChallengedWhileThePageIsServed) {
    ASSERT_TRUE(loadAndWait(pageURL));
    const std::size_t tasks = handler->tasks.size();
    std::vector<std::future<std::string>> flood;
    for (int i = 0; i < 300; ++i) {
        flood.push_back(std::async(std::launch::async, [] {
            const auto lines =
                statusLinesFor("GET http://qx.example/answer HTTP/1.1\r\nHost: qx.example\r\n\r\n");
            return lines.empty() ? std::string("<no answer>") : lines.front();
        }));
    }
    for (int fetch = 0; fetch < 3; ++fetch)
        EXPECT_EQ(answerTo(*webView), "status 200") << fetch;
    for (auto& answer : flood)
        EXPECT_EQ(answer.get(), "HTTP/1.1 407 Proxy Authentication Required");
    ASSERT_TRUE(drainMainQueue());
    EXPECT_EQ(handler->tasks.size(), tasks + 3);
}

}  // namespace
