// Requests of a real page as a browser makes them: cookies only where the request goes with
// credentials, redirects followed by the browser (with its own cookies, or not at all), and error
// answers that sub-resources and frames see as they are: a Basic challenge with its page, answered
// with the credentials a script gave, and a large upload sent again where a 307/308 leads.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "Platform/URLLoading/HTTPCookie.h"
#include "Platform/URLLoading/HTTPCookieStorage.h"
#include "Platform/URLLoading/URLSessionConfiguration.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "VeltraMobileSDK/Tests/WebView/ProxyTestSupport.h"

namespace {

using Request = LocalServer::Request;
using Response = LocalServer::Response;

// Below "/KXAuth/echo/" (which needs no browser session of its own):
//   cookies             body: the Cookie header; shared with the page's origin, with credentials
//   redirect?to=<path>  302 to <path> (or the status of `status=`)
//   basic               401 with a Basic challenge and a page, 200 with qxuser:qxsecret
//   upload              POST: the length of the body received
//   frames.html         a page with a frame, an image and a script whose server fails them
//   broken-frame        500 with a page that says so
//   missing.*           404
class ProxyBrowserRequestTest : public ProxyBrowserTest {
  protected:
    ProxyBrowserRequestTest() {
        const std::string pageOrigin = server.baseURL();
        for (const char* method : {"GET", "PUT", "POST", "OPTIONS"}) {
            server.on(
                method, "/KXAuth/echo/*", [pageOrigin](const Request& request, Response& response) {
                    response.set_header("Access-Control-Allow-Origin", pageOrigin);
                    response.set_header("Access-Control-Allow-Credentials", "true");
                    response.set_header("Access-Control-Allow-Methods", "PUT");
                    response.set_header("Access-Control-Allow-Headers", "X-Qx-Kind");
                    const std::string name =
                        request.path.substr(std::string("/KXAuth/echo/").size());
                    if (request.method == "OPTIONS") {
                        response.status = 204;
                    } else if (name == "cookies") {
                        response.set_content(request.get_header_value("Cookie"), "text/plain");
                    } else if (name == "redirect") {
                        response.status = request.has_param("status")
                                              ? std::stoi(request.get_param_value("status"))
                                              : 302;
                        response.set_header("Location", request.get_param_value("to"));
                    } else if (name == "basic") {
                        // qxuser:qxsecret
                        if (request.get_header_value("Authorization") ==
                            "Basic cXh1c2VyOnF4c2VjcmV0") {
                            response.set_content("qx welcome", "text/plain");
                        } else {
                            response.status = 401;
                            response.set_header("WWW-Authenticate", R"(Basic realm="qx")");
                            response.set_header("X-Qx-Kind", "refused");
                            response.set_content("<p id='refused'>qx sign in needed</p>",
                                                 "text/html");
                        }
                    } else if (name == "upload") {
                        response.set_content(std::to_string(request.body.size()), "text/plain");
                    } else if (name == "frames.html") {
                        response.set_content(framesPage, "text/html");
                    } else if (name == "broken-frame") {
                        response.status = 500;
                        response.set_content("<p id='trouble'>server trouble</p>", "text/html");
                    } else {
                        response.status = 404;
                        response.set_content("no such thing", "text/plain");
                    }
                });
        }
    }

    // The cookies a script's fetch() of `url` took to the server.
    std::string cookiesSent(const std::string& url, const std::string& options = "{}") {
        return awaitInPage(fmt::format("fetch('{}', {}).then(r => r.text())", url, options));
    }

    static constexpr const char* framesPage = R"(<!doctype html>
<iframe id="frame" src="broken-frame" onload="window.frameLoaded = true"></iframe>
<img id="image" src="missing.png" onerror="window.imageDone = true">
<script src="missing.js" onerror="window.scriptDone = true"></script>)";
};

// The proxy kept cookies of its own (the browser session's among them, HttpOnly) and sent them
// with every request; a browser sends cookies only where the request goes with credentials.
TEST_F(ProxyBrowserRequestTest, StoredCookiesGoOnlyWithRequestsThatCarryCredentials) {
    const std::string other = fmt::format("http://localhost:{}", server.port());
    auto storage = proxy->httpSession()->configuration()->httpCookieStorage();
    // Sent to other sites too, where the script asks for credentials.
    storage->setCookie(HTTPCookie::make(
        {{HTTPCookiePropertyKey::name, std::string("qxOther")},
         {HTTPCookiePropertyKey::value, std::string("1")},
         {HTTPCookiePropertyKey::domain, std::string("localhost")},
         {HTTPCookiePropertyKey::path, std::string("/")},
         {HTTPCookiePropertyKey::secure, std::string("TRUE")},
         {HTTPCookiePropertyKey::sameSitePolicy, std::string(HTTPCookieSameSiteNone)}}));
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    EXPECT_EQ(cookiesSent("/KXAuth/echo/cookies"), "Veltra-RULES=session-1");
    EXPECT_EQ(cookiesSent("/KXAuth/echo/cookies", "{credentials: 'omit'}"), "");
    // Another origin gets credentials only when the script asks for them.
    EXPECT_EQ(cookiesSent(other + "/KXAuth/echo/cookies"), "");
    EXPECT_EQ(cookiesSent(other + "/KXAuth/echo/cookies", "{credentials: 'include'}"), "qxOther=1");
    // A request that needs a preflight: the preflight goes without cookies, the request with.
    server.clearRequests();
    EXPECT_EQ(cookiesSent(other + "/KXAuth/echo/cookies",
                          "{method: 'PUT', credentials: 'include', headers: {'X-Qx-Kind': 'q'}}"),
              "qxOther=1");
    const auto preflights = server.requests("OPTIONS", "/KXAuth/echo/cookies");
    ASSERT_EQ(preflights.size(), 1u);
    EXPECT_EQ(preflights[0].header("Access-Control-Request-Method"), "PUT");
    EXPECT_EQ(preflights[0].header("Cookie"), "");
    ASSERT_EQ(server.requests("PUT", "/KXAuth/echo/cookies").size(), 1u);
}

// The browser follows a redirect itself: its cookies for the new address go with the request
// there, and a script that asked not to follow it ("manual", "error") sends no second request.
TEST_F(ProxyBrowserRequestTest, TheBrowserFollowsRedirectsWithItsCookiesOrNotAtAll) {
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    evaluateText("document.cookie = 'qxPage=1; path=/KXAuth/echo'; 'set'");
    const std::string followed = awaitInPage(
        "fetch('/KXAuth/echo/redirect?to=/KXAuth/echo/cookies')"
        ".then(async r => r.url.replace(location.origin, '') + ' ' + r.redirected + ' ' +"
        " await r.text())");
    EXPECT_TRUE(followed.starts_with("/KXAuth/echo/cookies true ")) << followed;
    const auto sent = server.requests("GET", "/KXAuth/echo/cookies");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].header("Cookie").find("qxPage=1"), std::string::npos)
        << sent[0].header("Cookie");
    EXPECT_NE(sent[0].header("Cookie").find("Veltra-RULES=session-1"), std::string::npos)
        << sent[0].header("Cookie");
    // The browser keeps the page's cookies beyond this test.
    evaluateText("document.cookie = 'qxPage=; path=/KXAuth/echo; max-age=0'; 'removed'");

    EXPECT_EQ(awaitInPage("fetch('/KXAuth/echo/redirect?to=/KXAuth/echo/manual-target', "
                          "{redirect: 'manual'}).then(r => r.type + ' ' + r.status)"),
              "opaqueredirect 0");
    EXPECT_EQ(awaitInPage("fetch('/KXAuth/echo/redirect?to=/KXAuth/echo/error-target', "
                          "{redirect: 'error'}).then(r => r.status)"),
              "error: Failed to fetch");
    ASSERT_TRUE(waitUntilProxyIsIdle());
    EXPECT_EQ(server.requests("GET", "/KXAuth/echo/redirect").size(), 3u);
    EXPECT_TRUE(server.requests("GET", "/KXAuth/echo/manual-target").empty());
    EXPECT_TRUE(server.requests("GET", "/KXAuth/echo/error-target").empty());
}

// A frame shows its document's error page and fires its load; an image or a script that its
// server answers 404 sees that answer, not a network failure. Only the main document fails, so
// that the application shows its own error view.
TEST_F(ProxyBrowserRequestTest, FramesAndSubResourcesSeeTheirErrorAnswers) {
    ASSERT_TRUE(loadAndWait("/KXAuth/echo/frames.html"));
    ASSERT_TRUE(waitForScript("window.frameLoaded && window.imageDone && window.scriptDone"));
    EXPECT_EQ(evaluateText("document.getElementById('frame').contentDocument"
                           ".getElementById('trouble').textContent"),
              "server trouble");
    EXPECT_EQ(evaluateText("['missing.png', 'missing.js'].map(name => "
                           "performance.getEntriesByName(new URL(name, location).href)[0]"
                           "?.responseStatus).concat(document.getElementById('frame').contentWindow"
                           ".performance.getEntriesByType('navigation')[0].responseStatus).join()"),
              "404,404,500");
}

// A Basic challenge that the browser does not answer reaches the page as the server sent it: a
// script whose credentials were refused sees the 401 with its page and fields, a frame shows the
// page. (A fetch() that gave none gets the 401 too, rather than waiting for a prompt a headless
// browser never shows.)
TEST_F(ProxyBrowserRequestTest, ARefusedBasicChallengeReachesThePageWithItsBody) {
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    EXPECT_EQ(awaitInPage("new Promise(resolve => { const xhr = new XMLHttpRequest();"
                          "xhr.open('GET', '/KXAuth/echo/basic', true, 'qxuser', 'qxwrong');"
                          "xhr.onloadend = () => resolve([xhr.status,"
                          "xhr.getResponseHeader('WWW-Authenticate'),"
                          "xhr.getResponseHeader('X-Qx-Kind'), xhr.responseText].join(' '));"
                          "xhr.send(); })"),
              R"(401 Basic realm="qx" refused <p id='refused'>qx sign in needed</p>)");
    evaluateText(
        "const frame = document.createElement('iframe');"
        "frame.onload = () => window.basicFrameLoaded = true;"
        "frame.id = 'basic'; frame.src = '/KXAuth/echo/basic';"
        "document.body.appendChild(frame); 'added'");
    ASSERT_TRUE(waitForScript("window.basicFrameLoaded"));
    EXPECT_EQ(evaluateText("document.getElementById('basic').contentDocument"
                           ".getElementById('refused')?.textContent"),
              "qx sign in needed");
}

// The user and password a script gives `XMLHttpRequest.open` answer the server's Basic challenge:
// the request is sent again with them and gets the server's 200; wrong ones get the 401.
TEST_F(ProxyBrowserRequestTest, AnXHRsCredentialsAnswerABasicChallenge) {
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    const auto xhr = [&](const std::string& user, const std::string& password) {
        return awaitInPage(fmt::format(
            "new Promise(resolve => {{ const xhr = new XMLHttpRequest();"
            "xhr.open('GET', '/KXAuth/echo/basic', true, '{}', '{}');"
            "xhr.onloadend = () => resolve(xhr.status + ' ' + xhr.responseText); xhr.send(); }})",
            user, password));
    };
    server.clearRequests();
    EXPECT_EQ(xhr("qxuser", "qxsecret"), "200 qx welcome");
    const auto sent = server.requests("GET", "/KXAuth/echo/basic");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().header("Authorization"), "Basic cXh1c2VyOnF4c2VjcmV0");
    EXPECT_EQ(xhr("qxuser", "qxwrong"), "401 <p id='refused'>qx sign in needed</p>");
}

// A 307 or 308 keeps the method and the body: a 1 MiB upload is sent again, whole, to where the
// redirect leads, and the script gets the answer from there.
TEST_F(ProxyBrowserRequestTest, ALargeUploadFollowsA307Or308) {
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    for (const int status : {307, 308}) {
        SCOPED_TRACE(status);
        server.clearRequests();
        EXPECT_EQ(awaitInPage(fmt::format(
                      "fetch('/KXAuth/echo/redirect?status={}&to=/KXAuth/echo/upload', "
                      "{{method: 'POST', body: new Uint8Array(1 << 20).map((_, i) => i % 251)}})"
                      ".then(async r => r.status + ' ' + r.redirected + ' ' + await r.text())",
                      status)),
                  "200 true 1048576");
        const auto uploads = server.requests("POST", "/KXAuth/echo/upload");
        ASSERT_EQ(uploads.size(), 1u);
        ASSERT_EQ(uploads[0].body.size(), 1u << 20);
        bool same = true;
        for (std::size_t i = 0; i < uploads[0].body.size(); ++i)
            same = same && static_cast<unsigned char>(uploads[0].body[i]) == i % 251;
        EXPECT_TRUE(same);
    }
}

}  // namespace
