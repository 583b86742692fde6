/*
 * Loads pages from a loopback HTTP server into a real web view and checks what the navigation
 * delegate records: its events, the actions and responses it was asked about, and its errors. The
 * fixture owns the server, the delegate and the view, and registers its routes before a test
 * starts a load. Tests drive the main queue until a navigation ends or an expected decision has
 * been made, then compare the delegate's record with the requests the server saw.
 */
#include <gtest/gtest.h>

#include "LoopbackServer/LocalServer.h"
#include "Platform/Tests/WebKit/WebKitTestSupport.h"
#include "Platform/URLLoading/URLError.h"
#include "Platform/WebKit/WKError.h"
#include "TestSupport/RefusingPort.h"

namespace {

// A web view without scheme handlers: the browser loads from the loopback server itself, and
// the navigation delegate still decides on documents and hears of every step.
class WebKitNetworkBrowserTest : public VeltraTest {
  protected:
    WebKitNetworkBrowserTest() {
        server.on("GET", "/page", LocalServer::reply(200, "<p>network</p>", "text/html"));
        server.on("GET", "/missing", LocalServer::reply(404, "<p>missing</p>", "text/html"));
        server.on("GET", "/redirect",
                  [](const LocalServer::Request&, LocalServer::Response& response) {
                      response.status = 302;
                      response.set_header("Location", "/page");
                  });
        webView->setNavigationDelegate(navigation);
    }

    bool loadAndWait(const std::string& url) {
        // The leading :: picks the shared helper; this method's own name would otherwise hide it.
        return ::loadAndWait(*webView, URLRequest(URL::make(url)), *navigation);
    }

    LocalServer server;
    std::shared_ptr<RecordingNavigationDelegate> navigation =
        std::make_shared<RecordingNavigationDelegate>();
    // Declared last, so it is destroyed first, while the delegate and the server still exist.
    std::shared_ptr<WKWebView> webView = WKWebView::make();
};

TEST_F(WebKitNetworkBrowserTest, LoadsFromTheNetworkWithRedirectsAndResponsesReported) {
    ASSERT_TRUE(loadAndWait(server.url("/redirect")));
    EXPECT_EQ(navigation->events,
              (std::vector<std::string>{"start", "redirect", "commit", "finish"}));
    // The delegate decides once for /redirect and again for /page, so the redirect's target is the
    // second action.
    ASSERT_EQ(navigation->actions.size(), 2u);
    EXPECT_EQ(navigation->actions[1].request().url()->absoluteString(), server.url("/page"));
    // The 302 itself is not offered as a response; only the final 200 is.
    ASSERT_EQ(navigation->responses.size(), 1u);
    auto response =
        std::dynamic_pointer_cast<const HTTPURLResponse>(navigation->responses[0].response());
    ASSERT_TRUE(response);
    EXPECT_EQ(response->statusCode(), 200);
    EXPECT_TRUE(navigation->responses[0].isForMainFrame());
    EXPECT_EQ(server.requests("GET", "/page").size(), 1u);
    EXPECT_EQ(webView->url()->absoluteString(), server.url("/page"));
}

TEST_F(WebKitNetworkBrowserTest, PoliciesDecideOnRequestsAndResponses) {
    // A response that is not HTTP casts to null and is allowed; the 404 of /missing meets the 400
    // limit and is cancelled before it can commit.
    navigation->responsePolicy = [](const WKNavigationResponse& response) {
        auto http = std::dynamic_pointer_cast<const HTTPURLResponse>(response.response());
        return http && http->statusCode() >= 400 ? WKNavigationResponsePolicy::cancel
                                                 : WKNavigationResponsePolicy::allow;
    };
    EXPECT_FALSE(loadAndWait(server.url("/missing")));
    EXPECT_EQ(navigation->events, (std::vector<std::string>{"start", "failProvisional"}));
    EXPECT_EQ(navigation->errors[0]->code(), 102);

    navigation->actionPolicy = [](const WKNavigationAction&) {
        return WKNavigationActionPolicy::cancel;
    };
    // Drops what the first load recorded, so that the wait below counts only the new action.
    navigation->clear();
    webView->load(URLRequest(URL::make(server.url("/page"))));
    // Waits for the decision itself, since a navigation cancelled at this point is expected to
    // report no event.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return navigation->actions.size() == 1; }));
    EXPECT_TRUE(navigation->events.empty());
    EXPECT_TRUE(server.requests("GET", "/page").empty());
}

// A redirect to an application's scheme ends a visit (as a sign-in's callback does): the
// delegate lets go of the web view, its last owner, inside its own decision on it. The page goes
// without touching what it freed and without loading on.
TEST_F(WebKitNetworkBrowserTest, AWebViewLetGoInsideItsOwnDecisionGoesSafely) {
    server.on("GET", "/signed-in",
              [](const LocalServer::Request&, LocalServer::Response& response) {
                  response.status = 302;
                  response.set_header("Location", "qxapp://callback?code=1");
              });
    bool asked = false;
    // Asked first for /signed-in, which is allowed, then for the qxapp address its 302 names,
    // where the view is released before the answer is returned.
    navigation->actionPolicy = [&](const WKNavigationAction& action) {
        if (action.request().url()->scheme() != "qxapp")
            return WKNavigationActionPolicy::allow;
        asked = true;
        webView.reset();
        return WKNavigationActionPolicy::cancel;
    };
    webView->load(URLRequest(URL::make(server.url("/signed-in"))));
    // Waits on the local flag because webView is null once the decision has run.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return asked; }));
    // Runs the work still queued after the release, so that a late event would be in the record
    // checked next.
    EXPECT_TRUE(drainMainQueue());
    EXPECT_EQ(navigation->events, (std::vector<std::string>{"start"}));
}

TEST_F(WebKitNetworkBrowserTest, AnUnreachableServerFailsTheNavigation) {
    const RefusingPort refusing;
    EXPECT_FALSE(loadAndWait(refusing.url("/")));
    EXPECT_EQ(navigation->events, (std::vector<std::string>{"start", "failProvisional"}));
    // Stops the test here if no error was recorded, since the lines below index the first one.
    ASSERT_EQ(navigation->errors.size(), 1u);
    EXPECT_EQ(navigation->errors[0]->domain(), NSURLErrorDomain);
    EXPECT_EQ(navigation->errors[0]->code(), URLError::cannotConnectToHost);
}

}  // namespace
