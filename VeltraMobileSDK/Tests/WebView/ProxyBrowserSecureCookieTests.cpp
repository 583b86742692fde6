// Cookies of a server on this machine over plain http, beside plain Chromium loading the same
// page from the same server: loopback is a secure context, so its Secure, __Secure-, __Host- and
// SameSite=None cookies are kept, shown to the page and sent back, by the web view and by the
// SDK's own session.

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
