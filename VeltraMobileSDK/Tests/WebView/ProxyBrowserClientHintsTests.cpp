// A served page's requests reach their server with the client hints the browser sends for them,
// as a page the browser loaded itself does.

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
        server.on("GET", "/KXAuth/hints", [](const Request& request, Response& response) {
            std::string seen;
            for (const char* name : {"sec-ch-ua", "sec-ch-ua-mobile", "sec-ch-ua-platform"})
                seen += std::string(name) + "=" + request.get_header_value(name) + ";";
            response.set_content(seen, "text/plain");
        });
    }
};

// A web view with the SDK's own user agent still sends the browser's client hints, as plain
// Chromium sends them for a page it loads itself. Before, the custom user agent took them away.
TEST_F(ProxyBrowserClientHintsTest, AServedRequestCarriesTheHintsPlainChromiumSends) {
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
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    EXPECT_EQ(awaitInPage("fetch('/KXAuth/hints').then(r => r.text())"), byChromium);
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
