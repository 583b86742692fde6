// A served page's requests reach their server with the client hints the browser sends for them,
// as a page the browser loaded itself does, where they agree with the page's user agent.

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <string>
#include <utility>

#include "Platform/WebKit/DevTools/UserAgentOverride.h"
#include "VeltraMobileSDK/Tests/WebView/ProxyTestSupport.h"

namespace {

using Request = LocalServer::Request;
using Response = LocalServer::Response;

class ProxyBrowserClientHintsTest : public ProxyBrowserTest {
  protected:
    ProxyBrowserClientHintsTest() {
        // The hints a request carried, as text: a document shows them as its own.
        server.on("GET", "/KXAuth/hints*", [](const Request& request, Response& response) {
            std::string seen;
            for (const char* name : {"sec-ch-ua", "sec-ch-ua-mobile", "sec-ch-ua-platform"})
                seen += std::string(name) + "=" + request.get_header_value(name) + ";";
            response.set_content(seen,
                                 request.path.ends_with(".html") ? "text/html" : "text/plain");
        });
    }

    // The hints that the served view's document request and then its fetch carried.
    std::pair<std::string, std::string> servedHints() {
        if (!loadAndWait("/KXAuth/hints.html"))
            return {"<not loaded>", ""};
        return {evaluateText("document.body.innerText").value_or("<none>"),
                awaitInPage("fetch('/KXAuth/hints').then(r => r.text())")};
    }
};

// A served view's requests carry the client hints only beside the browser's own agent, where
// they agree with it: with the browser's agent and the application's name after it, the hints
// plain Chromium sends for a page it loads itself; with the SDK's agent, which names an iPhone,
// none, as that phone's browser sends none. Before, the iPhone's agent went with hints of a
// desktop browser on Linux.
TEST_F(ProxyBrowserClientHintsTest, AServedRequestsHintsAgreeWithItsUserAgentOrAreNotSent) {
    server.on("GET", "/KXAuth/plain.html", LocalServer::reply(200, "<p>plain</p>", "text/html"));
    auto plain = WKWebView::make();
    plain->setNavigationDelegate(navigation);
    ASSERT_TRUE(::loadAndWait(*plain, URLRequest(URL::make(server.url("/KXAuth/plain.html"))),
                              *navigation));
    runInPage(*plain, "fetch('/KXAuth/hints').then(r => r.text()).then(t => window.seen = t)");
    ASSERT_TRUE(::waitForScript(*plain, "window.seen !== undefined"));
    const std::string byChromium = ::evaluateText(*plain, "window.seen").value_or("<none>");
    EXPECT_NE(byChromium.find("sec-ch-ua=\"Not"), std::string::npos) << byChromium;
    EXPECT_NE(byChromium.find("sec-ch-ua-platform=\"Linux\";"), std::string::npos) << byChromium;
    const std::string browsersAgent = ::evaluateText(*plain, "navigator.userAgent").value_or("");
    ASSERT_NE(browsersAgent.find("Linux"), std::string::npos) << browsersAgent;
    const std::string none = "sec-ch-ua=;sec-ch-ua-mobile=;sec-ch-ua-platform=;";

    const std::string sdksAgent = webView->customUserAgent().value_or("");
    ASSERT_NE(sdksAgent.find("iPhone"), std::string::npos) << sdksAgent;
    const std::pair<std::string, std::string> rows[] = {
        {sdksAgent, none},
        {browsersAgent + " QxApp/1.0", byChromium},
    };
    for (const auto& [agent, hints] : rows) {
        webView->setCustomUserAgent(agent);
        const auto [document, fetched] = servedHints();
        EXPECT_EQ(document, hints) << agent;
        EXPECT_EQ(fetched, hints) << agent;
    }
}

// The brands are Chromium's for its version: its own, and one whose name, version and place the
// major version decides.
TEST(ClientHintsTest, TheBrandsFollowTheBrowsersVersion) {
    const std::pair<const char*, const char*> cases[] = {
        {"HeadlessChrome/156.0.8078.159", R"([{"brand":"Not:A-Brand","version":"8"},)"
                                          R"({"brand":"Chromium","version":"156"}])"},
        {"HeadlessChrome/124.0.6367.60", R"([{"brand":"Not-A.Brand","version":"99"},)"
                                         R"({"brand":"Chromium","version":"124"}])"},
        {"Chrome/121.0.6167.85", R"([{"brand":"Chromium","version":"121"},)"
                                 R"({"brand":"Not A(Brand","version":"99"}])"},
    };
    for (const auto& [product, brands] : cases) {
        const auto hints = webpage::clientHintsOf(product);
        EXPECT_EQ(boost::json::serialize(hints.at("brands")), brands) << product;
        EXPECT_EQ(hints.at("platform"), "Linux") << product;
        EXPECT_EQ(hints.at("mobile"), false) << product;
    }
}

}  // namespace
