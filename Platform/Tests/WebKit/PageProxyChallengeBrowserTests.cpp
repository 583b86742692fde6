#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Tests/WebKit/PageProxyTestSupport.h"
#include "Platform/Tests/WebKit/WebKitTestSupport.h"
#include "Platform/WebKit/DevTools/DevToolsConnection.h"
#include "Platform/WebKit/DevTools/PageProxy.h"
#include "Platform/WebKit/DevTools/ProtocolValues.h"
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

    // How a fetch of "/answer" by `view` settled ("<pending>" when it did not within
    // `patience`, which fails the test).
    static std::string answerTo(WKWebView& view,
                                std::chrono::seconds patience = webviewdriver::patience) {
        runInPage(view, fetchInto("/answer", "next"));
        if (!::waitForScript(view, "window.next !== undefined", patience))
            return "<pending>";
        return ::evaluateText(view, "window.next").value_or("<no text>");
    }
    // "/private" answers a server's challenge, 401.
    void challengeAtPrivate() {
        handler->on(
            "http://qx.example/private",
            StubResponse{.status = 401,
                         .body = "who are you",
                         .contentType = "text/plain",
                         .headers = HTTPHeaderFields{{"WWW-Authenticate", "Basic realm=\"qx\""}}});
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
    challengeAtPrivate();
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

// The proxy's user and password answer the proxy's own challenge only: a server's, to a fetch, an
// XMLHttpRequest, or one given a user and password (which the browser answers with those, then
// asks again), never gets them, and each request settles with the server's 401.
TEST_F(PageProxyChallengeBrowserTest, AServersChallengeIsNeverAnsweredWithTheProxysCredential) {
    challengeAtPrivate();
    ASSERT_TRUE(loadAndWait(pageURL));
    const std::pair<const char*, const char*> requests[] = {
        {"fetch",
         "fetch('/private').then(r => window.sent = String(r.status),"
         " e => window.sent = e.name)"},
        {"XMLHttpRequest",
         "const request = new XMLHttpRequest(); request.open('GET', '/private');"
         "request.onloadend = () => window.sent = String(request.status);"
         "request.send();"},
        {"XMLHttpRequest with a user",
         "const request = new XMLHttpRequest(); request.open('GET', '/private', true, 'qx', 'qx');"
         "request.onloadend = () => window.sent = String(request.status); request.send();"},
    };
    for (const auto& [kind, script] : requests) {
        run(std::string("window.sent = undefined; {") + script + "}");
        ASSERT_TRUE(waitForScript("window.sent !== undefined")) << kind;
        EXPECT_EQ(evaluateText("window.sent"), "401") << kind;
    }
    ASSERT_TRUE(drainMainQueue());
    std::size_t asked = 0;
    for (const auto& task : handler->tasks) {
        const auto& request = task->request();
        if (!request.url() || request.url()->path() != "/private")
            continue;
        ++asked;
        EXPECT_NE(request.value("Authorization").value_or(""), PageProxy::shared().authorization());
    }
    // Once each, and the one given a user once more with it.
    EXPECT_EQ(asked, 4u);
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
    // A request without the credential waits 6 s at most before its 407, which the browser
    // answers at once from what it was given meanwhile.
    constexpr auto settles = std::chrono::seconds(10);
    ASSERT_EQ(answerTo(*webView, settles), "status 200");
    for (int fetch = 1; fetch < 3; ++fetch)
        EXPECT_EQ(answerTo(*webView, settles), "status 200") << fetch;
    EXPECT_EQ(answerToANewView(), "status 200");
}

// The page targets a browser opens from now on.
class OpenedPages {
  public:
    explicit OpenedPages(DevToolsConnection& browser) : browser_(browser) {
        token_ = browser.subscribe(
            "Target.targetCreated",
            [state = state_](const boost::json::object& params, const std::string& session) {
                const auto* info = params.if_contains("targetInfo");
                if (!session.empty() || !info || !info->is_object() ||
                    protocol::text(info->as_object(), "type") != "page")
                    return;
                veltra::MutexLock lock(state->mutex);
                state->ids.insert(protocol::text(info->as_object(), "targetId"));
            });
        // The browser names the targets it has before it answers.
        browser.sendAndWait("Target.setDiscoverTargets", {{"discover", true}});
        veltra::MutexLock lock(state_->mutex);
        before_ = state_->ids.size();
    }
    ~OpenedPages() { browser_.sendAndWait("Target.setDiscoverTargets", {{"discover", false}}); }
    std::size_t count() const {
        veltra::MutexLock lock(state_->mutex);
        return state_->ids.size() - before_;
    }

  private:
    struct State {
        mutable veltra::Mutex mutex;
        std::set<std::string> ids GUARDED_BY(mutex);
    };
    DevToolsConnection& browser_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
    ObservationToken token_;
    std::size_t before_ = 0;
};

// The first status line of the proxy's answer to a request without the credential.
std::string challengeAnswer() {
    const auto lines =
        statusLinesFor("GET http://qx.example/answer HTTP/1.1\r\nHost: qx.example\r\n\r\n");
    return lines.empty() ? std::string("<no answer>") : lines.front();
}

// Anyone may send requests without the credential, as the browser does once it lost it. A flood
// of them, all at once and then from several clients one after another, is challenged as before
// and starts no handler, while the page's fetches are served. What it costs the browser is
// bounded whoever sends it: at most one round a second that gives the browser its credential
// again (a page each), and at most 32 requests held for one at once, the rest challenged at
// once. Before, rounds came four times a second, and nothing held the bound of held requests.
TEST_F(PageProxyChallengeBrowserTest, AFloodWithoutTheCredentialIsChallengedWhileThePageIsServed) {
    ASSERT_TRUE(loadAndWait(pageURL));
    auto browser = DevToolsConnection::ifRunning(DevToolsConnection::Kind::served);
    ASSERT_TRUE(browser);
    const std::size_t tasks = handler->tasks.size();
    std::optional<OpenedPages> pages(std::in_place, *browser);
    const auto before = PageProxy::shared().challengeCost();
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::future<std::string>> flood;
    for (int i = 0; i < 300; ++i)
        flood.push_back(std::async(std::launch::async, challengeAnswer));
    for (int fetch = 0; fetch < 3; ++fetch)
        EXPECT_EQ(answerTo(*webView), "status 200") << fetch;
    for (auto& answer : flood)
        EXPECT_EQ(answer.get(), "HTTP/1.1 407 Proxy Authentication Required");
    // Then eight clients, each sending one request after another for 3 s.
    std::vector<std::future<int>> clients;
    for (int client = 0; client < 8; ++client) {
        clients.push_back(std::async(std::launch::async, [] {
            int challenged = 0;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while (std::chrono::steady_clock::now() < until &&
                   challengeAnswer() == "HTTP/1.1 407 Proxy Authentication Required")
                ++challenged;
            return challenged;
        }));
    }
    int challenged = 0;
    for (auto& client : clients)
        challenged += client.get();
    // The whole seconds the flood took, and the one it began in.
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
            .count() +
        1;
    const auto after = PageProxy::shared().challengeCost();
    // Every round that started has opened its page once the rounds that started are over.
    EXPECT_EQ(challengeAnswer(), "HTTP/1.1 407 Proxy Authentication Required");
    const std::size_t opened = pages->count();
    pages.reset();
    const auto rounds = after.rounds - before.rounds;
    EXPECT_GT(challenged, 8);
    EXPECT_GE(rounds, 1u);
    EXPECT_LE(rounds, static_cast<std::uint64_t>(seconds)) << seconds << " s";
    // With the round that the last request started.
    EXPECT_LE(opened, static_cast<std::size_t>(seconds + 1))
        << rounds << " rounds in " << seconds << " s, " << challenged << " requests";
    EXPECT_GE(after.mostHeld, 1u);
    EXPECT_LE(after.mostHeld, 32u);
    std::printf("flood: %llu rounds, %zu pages in %lld s, %d sequential requests, most held %zu\n",
                static_cast<unsigned long long>(rounds), opened, static_cast<long long>(seconds),
                challenged, after.mostHeld);
    ASSERT_TRUE(drainMainQueue());
    EXPECT_EQ(handler->tasks.size(), tasks + 3);
}

}  // namespace
