// Cookies of a server on this machine over plain http, beside plain Chromium loading the same
// page from the same server: loopback is a secure context, so its Secure, __Secure-, __Host- and
// SameSite=None cookies are kept, shown to the page and sent back, by the web view and by the
// SDK's own session; and the cookies that answers to another site's frame, script, worker or
// redirect set are kept by their SameSite rules, as Chromium keeps them.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>

#include "Platform/URLLoading/HTTPCookieStorage.h"
#include "Platform/URLLoading/URLSessionConfiguration.h"
#include "TestSupport/PlainChromium.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "VeltraMobileSDK/Tests/WebView/ProxyTestSupport.h"

namespace {

using Request = LocalServer::Request;
using Response = LocalServer::Response;

const std::vector<std::string> loopbackCookies{
    "qxPlain=1; Path=/",
    "qxSecure=1; Secure; Path=/",
    "__Secure-qx=1; Secure; Path=/",
    "__Host-qx=1; Secure; Path=/",
    "qxNone=1; SameSite=None; Secure; Path=/",
};

// "a=1; b=2" in name order, for comparing jars that order their cookies differently, without the
// SDK's browser session (which plain Chromium has not).
std::string sorted(const std::string& header) {
    std::vector<std::string> cookies;
    for (std::size_t start = 0; start < header.size();) {
        auto end = header.find("; ", start);
        auto cookie = header.substr(start, end == std::string::npos ? end : end - start);
        if (!cookie.starts_with("Veltra-RULES="))
            cookies.push_back(std::move(cookie));
        start = end == std::string::npos ? header.size() : end + 2;
    }
    std::ranges::sort(cookies);
    std::string text;
    for (const auto& cookie : cookies)
        text += (text.empty() ? "" : "; ") + cookie;
    return text;
}

class ProxyBrowserSecureCookieTest : public ProxyBrowserTest {
  protected:
    ProxyBrowserSecureCookieTest() {
        server.on("GET", "/KXAuth/loopback/set", [](const Request&, Response& response) {
            for (const auto& cookie : loopbackCookies)
                response.headers.emplace("Set-Cookie", cookie);
            response.set_content("<!doctype html><p>set</p>", "text/html");
        });
        server.on("GET", "/KXAuth/loopback/cookies",
                  [](const Request& request, Response& response) {
                      response.set_content(request.get_header_value("Cookie"), "text/plain");
                  });
        // Sets a Lax, a Strict, a default and a SameSite=None cookie named after `prefix`, for
        // any origin that asks with credentials; with `to`, redirects there.
        server.on("GET", "/KXAuth/samesite/set", [](const Request& request, Response& response) {
            const std::string prefix = request.get_param_value("prefix");
            for (const char* attributes : {"Lax=1; SameSite=Lax", "Strict=1; SameSite=Strict",
                                           "Default=1", "None=1; SameSite=None; Secure"})
                response.headers.emplace("Set-Cookie", prefix + attributes + "; Path=/");
            if (request.has_header("Origin")) {
                response.set_header("Access-Control-Allow-Origin",
                                    request.get_header_value("Origin"));
                response.set_header("Access-Control-Allow-Credentials", "true");
            }
            if (request.has_param("to")) {
                response.status = 302;
                response.set_header("Location", request.get_param_value("to"));
                return;
            }
            response.set_content("<!doctype html><p>set</p>", "text/html");
        });
        // A page of one site framing another site's page, which sets cookies itself, has its
        // own site set some and has the framing site set some; a worker of the page and a
        // redirect through the other site set more. window.done settles when all did.
        server.on("GET", "/KXAuth/samesite/top", [this](const Request&, Response& response) {
            response.set_content(fmt::format(R"(<!doctype html><body><script>
const other = '{0}', own = '{1}';
const framed = new Promise(resolve => addEventListener('message', e => {{
    if (e.data === 'framed') resolve();
}}));
const frame = document.createElement('iframe');
frame.src = other + '/KXAuth/samesite/set?prefix=qxFrame&to=' +
    encodeURIComponent(other + '/KXAuth/samesite/frame');
document.body.append(frame);
const worker = new Worker('/KXAuth/samesite/worker.js');
const worked = new Promise(resolve => worker.onmessage = resolve);
window.done = Promise.all([
    framed, worked,
    fetch('/KXAuth/samesite/set?prefix=qxOwn'),
    fetch(other + '/KXAuth/samesite/set?prefix=qxScript', {{credentials: 'include'}}),
    fetch(other + '/KXAuth/samesite/set?prefix=qxHop&to=' +
          encodeURIComponent(own + '/KXAuth/samesite/set?prefix=qxBack'),
          {{credentials: 'include'}}),
]).then(() => 'done', e => 'failed: ' + e);
</script>)",
                                             otherSite(""), server.baseURL()),
                                 "text/html");
        });
        server.on("GET", "/KXAuth/samesite/frame", [this](const Request&, Response& response) {
            response.set_content(fmt::format(R"(<!doctype html><script>
document.cookie = 'qxDocNone=1; SameSite=None; Secure; path=/';
document.cookie = 'qxDocLax=1; SameSite=Lax; path=/';
Promise.all([
    fetch('/KXAuth/samesite/set?prefix=qxFrameFetch'),
    fetch('{0}/KXAuth/samesite/set?prefix=qxUp', {{credentials: 'include'}}),
]).then(() => parent.postMessage('framed', '*'));
</script>)",
                                             server.baseURL()),
                                 "text/html");
        });
        server.on("GET", "/KXAuth/samesite/worker.js", [this](const Request&, Response& response) {
            response.set_content(
                fmt::format("Promise.all([fetch('/KXAuth/samesite/set?prefix=qxOwnWorker'),"
                            " fetch('{}/KXAuth/samesite/set?prefix=qxWorker',"
                            " {{credentials: 'include'}})]).then(() => postMessage('worked'));",
                            otherSite("")),
                "text/javascript");
        });
    }

    // The address of `path` on another site: "localhost" instead of the server's "127.0.0.1".
    std::string otherSite(const std::string& path) const {
        return fmt::format("http://localhost:{}{}", server.port(), path);
    }
};

}  // namespace

// The web view's jar took Secure cookies only from https and wss: a local server's login cookie
// marked Secure, a __Host- or __Secure- one and a SameSite=None one were dropped, where Chromium
// keeps them, so a sign-in against a server on this machine lost its session.
TEST_F(ProxyBrowserSecureCookieTest, ALoopbackServersSecureCookiesAreKeptAndSentBack) {
    const std::string all = "__Host-qx=1; __Secure-qx=1; qxNone=1; qxPlain=1; qxSecure=1";
    ASSERT_TRUE(loadAndWait("/KXAuth/loopback/set"));
    EXPECT_EQ(sorted(evaluateText("document.cookie").value_or("<none>")), all);
    EXPECT_EQ(sorted(awaitInPage("fetch('/KXAuth/loopback/cookies').then(r => r.text())")), all);

    // The SDK's own requests send them too.
    auto storage = proxy->httpSession()->configuration()->httpCookieStorage();
    std::string stored;
    for (const auto& cookie : storage->cookies(*URL::make(url("/KXAuth/loopback/cookies"))))
        stored += (stored.empty() ? "" : "; ") + cookie->name() + "=" + cookie->value();
    EXPECT_EQ(sorted(stored), all);

    // Plain Chromium, the same page from the same server.
    PlainChromium chromium;
    const std::string session = chromium.open(url("/KXAuth/loopback/set"));
    ASSERT_FALSE(session.empty());
    EXPECT_EQ(sorted(chromium.evaluate(session, "document.cookie")), all);
    EXPECT_EQ(
        sorted(chromium.evaluate(session, "fetch('/KXAuth/loopback/cookies').then(r => r.text())")),
        all);
}

// A frame of another site set a Lax and a default cookie through its answers, and the SDK's
// store kept them (every cookie of every answer went in, whatever site the request served), so
// that they went with that site's own pages later; the same for another site's script, worker
// and redirect, and for cookies of the page's site that another site's frame had set. Chromium
// keeps only the SameSite=None ones of those; the page's own site keeps all of its own.
TEST_F(ProxyBrowserSecureCookieTest, CookiesSetForAnotherSitesRequestsFollowTheirSameSiteRules) {
    const std::string serverSet =
        "qxFrameFetchNone=1; qxFrameNone=1; qxHopNone=1; qxScriptNone=1; qxWorkerNone=1";
    // The frame's script sets two itself, which the browser keeps by the same rules.
    const std::string otherSiteKeeps = "qxDocNone=1; " + serverSet;
    auto own = [](const std::string& sent) {
        std::string kept;
        for (const std::string prefix : {"qxBack", "qxOwn", "qxOwnWorker", "qxUp"}) {
            for (const char* kind : {"Default", "Lax", "None", "Strict"}) {
                const std::string cookie = prefix + kind + "=1";
                if (sent.find(cookie) != std::string::npos)
                    kept += (kept.empty() ? "" : " ") + cookie;
            }
        }
        return kept;
    };
    ASSERT_TRUE(loadAndWait("/KXAuth/samesite/top"));
    ASSERT_EQ(awaitInPage("window.done"), "done");
    const std::string ownKept =
        own(awaitInPage("fetch('/KXAuth/loopback/cookies').then(r => r.text())"));
    // The SDK's store holds what the browser would.
    auto storage = proxy->httpSession()->configuration()->httpCookieStorage();
    std::string stored;
    for (const auto& cookie : storage->cookies(*URL::make(otherSite("/"))))
        stored += (stored.empty() ? "" : "; ") + cookie->name() + "=" + cookie->value();
    EXPECT_EQ(sorted(stored), serverSet);
    // A later visit of the other site sends and shows only those.
    ASSERT_TRUE(loadAndWait(otherSite("/KXAuth/loopback/cookies")));
    EXPECT_EQ(sorted(evaluateText("document.body.innerText").value_or("<none>")), otherSiteKeeps);
    EXPECT_EQ(sorted(evaluateText("document.cookie").value_or("<none>")), otherSiteKeeps);
    // The browser outlives the test; the storage's cookies leave it with the storage's.
    evaluateText("document.cookie = 'qxDocNone=; path=/; max-age=0'; 'removed'");

    // Plain Chromium, the same pages from the same server, with the web views' cookie setting.
    PlainChromium chromium({}, PlainChromium::webViewCookieSetting);
    const std::string session = chromium.open(url("/KXAuth/samesite/top"));
    ASSERT_FALSE(session.empty());
    ASSERT_EQ(chromium.evaluate(session, "window.done"), "done");
    EXPECT_EQ(
        own(chromium.evaluate(session, "fetch('/KXAuth/loopback/cookies').then(r => r.text())")),
        ownKept);
    EXPECT_EQ(ownKept.find("qxUpLax"), std::string::npos) << ownKept;
    EXPECT_NE(ownKept.find("qxOwnLax"), std::string::npos) << ownKept;
    const std::string visit = chromium.open(otherSite("/KXAuth/loopback/cookies"));
    ASSERT_FALSE(visit.empty());
    EXPECT_EQ(sorted(chromium.evaluate(visit, "document.body.innerText")), otherSiteKeeps);
    EXPECT_EQ(sorted(chromium.evaluate(visit, "document.cookie")), otherSiteKeeps);
}
