// A served document's request reaches its server with the fields plain Chromium's would carry:
// the languages the device prefers, as the page's own fetches ask for them, and the fetch
// metadata of a navigation (who started it, and whether a person did).

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>
#include <memory>
#include <string>

#include "Platform/Foundation/Mutex.h"
#include "Platform/WebKit/DevTools/ProtocolMapping.h"
#include "TestSupport/PlainChromium.h"
#include "VeltraMobileSDK/Tests/WebView/ProxyTestSupport.h"

namespace {

using Request = LocalServer::Request;
using Response = LocalServer::Response;

// The fields of a navigation that its server reads, as "name: value" lines.
constexpr const char* navigationFields[] = {
    "Accept",         "Accept-Language", "Referer",        "Sec-Fetch-Dest",
    "Sec-Fetch-Mode", "Sec-Fetch-Site",  "Sec-Fetch-User", "Upgrade-Insecure-Requests"};

// The fields of each request below "/KXAuth/echo/", the last of each path.
struct SeenFields {
    veltra::Mutex mutex;
    std::map<std::string, std::string> byPath GUARDED_BY(mutex);

    std::map<std::string, std::string> taken() {
        veltra::MutexLock lock(mutex);
        return std::exchange(byPath, {});
    }
};

// Below "/KXAuth/echo/", on the page's site or "localhost" (another site): "page" shows a link
// to "same" on its site, one to "other" on the other, and a frame "frame"; "fetched" is text.
class ProxyBrowserDocumentFieldTest : public ProxyBrowserTest {
  protected:
    ProxyBrowserDocumentFieldTest() {
        const std::string links = fmt::format(
            "<a id=same href='/KXAuth/echo/same'>same</a>"
            "<a id=other href='http://localhost:{}/KXAuth/echo/other'>other</a>",
            server.port());
        server.on(
            "GET", "/KXAuth/echo/*",
            [seen = seen, links](const Request& request, Response& response) {
                std::string fields;
                for (const char* name : navigationFields) {
                    if (request.has_header(name))
                        fields += std::string(name) + ": " + request.get_header_value(name) + "\n";
                }
                {
                    veltra::MutexLock lock(seen->mutex);
                    seen->byPath[request.path] = fields;
                }
                const bool page = request.path == "/KXAuth/echo/page";
                response.set_content("<!doctype html>" + links +
                                         (page ? "<iframe src='/KXAuth/echo/frame'></iframe>" : ""),
                                     "text/html");
            });
    }

    std::shared_ptr<SeenFields> seen = std::make_shared<SeenFields>();
};

// The application's load, its frame, a person's click to the same site and one to another: the
// served documents' requests carry what plain Chromium's carry, set to the device's languages,
// and the page's fetch asks for the same languages. Before, a served document's request had no
// Accept-Language, Sec-Fetch-Site, Sec-Fetch-Mode or Sec-Fetch-User.
TEST_F(ProxyBrowserDocumentFieldTest, AServedDocumentsRequestCarriesThePlainBrowsersFields) {
    const std::string frameLoaded =
        "document.querySelector('iframe').contentDocument?.readyState === 'complete' &&"
        " document.querySelector('iframe').contentWindow.location.pathname === "
        "'/KXAuth/echo/frame'";
    ASSERT_TRUE(loadAndWait("/KXAuth/echo/page"));
    ASSERT_TRUE(waitForScript(frameLoaded));
    EXPECT_EQ(awaitInPage("fetch('/KXAuth/echo/fetched').then(r => r.status + '')"), "200");
    evaluateText("document.getElementById('same').click(); 'clicked'");
    ASSERT_TRUE(waitForScript("location.pathname === '/KXAuth/echo/same'"));
    evaluateText("document.getElementById('other').click(); 'clicked'");
    ASSERT_TRUE(waitForScript("location.pathname === '/KXAuth/echo/other'"));
    const auto served = seen->taken();

    const std::string languages = protocol::preferredLanguages();
    PlainChromium chromium({},
                           fmt::format(R"({{"intl": {{"accept_languages": "{}"}}}})", languages));
    // Watched without a gesture, as the served load was (under load, a watching script ran as a
    // person's before the parser reached the frame, whose request then carried Sec-Fetch-User).
    using Gesture = PlainChromium::Gesture;
    const std::string session = chromium.open(url("/KXAuth/echo/page"), Gesture::none);
    ASSERT_FALSE(session.empty());
    ASSERT_TRUE(
        chromium.waitFor(session, frameLoaded, PlainChromium::defaultPatience, Gesture::none));
    chromium.evaluate(session, "document.getElementById('same').click(); 'clicked'");
    ASSERT_TRUE(chromium.waitFor(session, "location.pathname === '/KXAuth/echo/same'"));
    chromium.evaluate(session, "document.getElementById('other').click(); 'clicked'");
    ASSERT_TRUE(chromium.waitFor(session, "location.pathname === '/KXAuth/echo/other'"));
    const auto plain = seen->taken();

    for (const char* path : {"page", "frame", "same", "other"}) {
        const std::string key = std::string("/KXAuth/echo/") + path;
        ASSERT_TRUE(plain.contains(key)) << key;
        ASSERT_TRUE(served.contains(key)) << key;
        EXPECT_EQ(served.at(key), plain.at(key)) << key;
    }
    // The page's fetch asked for the languages its document was served in.
    const std::string field = "Accept-Language: " + protocol::acceptLanguageField(languages);
    ASSERT_TRUE(served.contains("/KXAuth/echo/fetched"));
    EXPECT_NE(served.at("/KXAuth/echo/fetched").find(field + "\n"), std::string::npos)
        << served.at("/KXAuth/echo/fetched");
    EXPECT_NE(served.at("/KXAuth/echo/page").find(field + "\n"), std::string::npos);
}

}  // namespace
