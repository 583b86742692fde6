// What a script's request and its answer show at each end: the server gets the fields the page
// set, the page reads the fields the server sent, a request goes with credentials only where its
// script may have them, and the browser's own favicon fetch reaches no server.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "VeltraMobileSDK/Tests/WebView/ProxyTestSupport.h"

namespace {

using Request = LocalServer::Request;
using Response = LocalServer::Response;

// Below "/KXAuth/fields/", on the page's site or "localhost":
//   accept    body: the request's Accept field; "Cache-Control: max-age=60, private"
//   bare      body "bare", without Cache-Control
//   lenient   body: the Cookie field; lets any origin read it, but not with credentials
//   page.html a page
class ProxyBrowserFieldTest : public ProxyBrowserTest {
  protected:
    ProxyBrowserFieldTest() {
        const std::string pageOrigin = server.baseURL();
        server.on(
            "GET", "/KXAuth/fields/*", [pageOrigin](const Request& request, Response& response) {
                const std::string name = request.path.substr(std::string("/KXAuth/fields/").size());
                if (name == "lenient") {
                    response.set_header("Access-Control-Allow-Origin",
                                        request.get_header_value("Origin"));
                    response.set_content(request.get_header_value("Cookie"), "text/plain");
                    return;
                }
                response.set_header("Access-Control-Allow-Origin", pageOrigin);
                response.set_header("Access-Control-Allow-Credentials", "true");
                if (name == "accept") {
                    response.set_header("Cache-Control", "max-age=60, private");
                    response.set_content(request.get_header_value("Accept"), "text/plain");
                } else if (name == "page.html") {
                    response.set_content("<!doctype html><p>another site</p>", "text/html");
                } else {
                    response.set_content(name, "text/plain");
                }
            });
    }

    std::string otherSite(const std::string& path) const {
        return fmt::format("http://localhost:{}{}", server.port(), path);
    }
};

TEST_F(ProxyBrowserFieldTest, TheServerAndThePageSeeTheFieldsTheOtherSent) {
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    // A fetch() that carries modes the browser does not send, with and without its own Accept.
    EXPECT_EQ(awaitInPage("fetch('/KXAuth/fields/accept', {cache: 'no-store', redirect: 'manual',"
                          " headers: {Accept: 'application/json'}}).then(async r => await r.text()"
                          " + ' | ' + r.headers.get('Cache-Control'))"),
              "application/json | max-age=60, private");
    EXPECT_EQ(awaitInPage(fmt::format("fetch('{}', {{credentials: 'include'}})"
                                      ".then(r => r.text())",
                                      otherSite("/KXAuth/fields/accept?by=fetch"))),
              "*/*");
    // An answer without the field shows none, in every way a script reads fields.
    EXPECT_EQ(awaitInPage("fetch('/KXAuth/fields/bare', {cache: 'reload'}).then(r =>"
                          " r.headers.get('Cache-Control') + ' ' + r.headers.has('Cache-Control')"
                          " + ' ' + [...r.headers.keys()].includes('cache-control'))"),
              "null false false");
    // An XMLHttpRequest with credentials to another site, and its answer's fields.
    const std::string xhr = fmt::format(R"(new Promise(done => {{
        const request = new XMLHttpRequest();
        request.open('GET', '{}');
        request.withCredentials = true;
        request.setRequestHeader('Accept', 'application/json');
        request.onload = () => done(request.responseText + ' | ' +
            request.getResponseHeader('Cache-Control') + ' | ' +
            request.getAllResponseHeaders().split('\r\n')
                .filter(line => line.startsWith('cache-control')).join(';'));
        request.onerror = () => done('failed');
        request.send();
    }}))",
                                        otherSite("/KXAuth/fields/accept?by=xhr"));
    EXPECT_EQ(awaitInPage(xhr),
              "application/json | max-age=60, private | cache-control: max-age=60, private");
}

// A page's script could name modes of its own in the request's fields: where it claims
// credentials that the browser does not give its request, the browser's check of the answer is
// the lenient one of a request without them. A page of another site got the server's session
// that way; the answer now reaches the page only where its server allows credentials.
TEST_F(ProxyBrowserFieldTest, AScriptCannotClaimCredentialsItsRequestDoesNotHave) {
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    ASSERT_TRUE(loadAndWait(otherSite("/KXAuth/fields/page.html")));
    const std::string lenient = url("/KXAuth/fields/lenient");
    EXPECT_EQ(awaitInPage(fmt::format("fetch('{}?by=page').then(r => r.text())", lenient)), "");
    EXPECT_EQ(awaitInPage(fmt::format("fetch('{}?by=claim', {{headers: {{Accept: "
                                      "'application/x-veltra;credentials=include'}}}})"
                                      ".then(r => r.text())",
                                      lenient)),
              "error: Failed to fetch");
    // A request that has them takes them, and the browser refuses its answer the same way.
    EXPECT_EQ(awaitInPage(fmt::format("fetch('{}?by=script', {{credentials: 'include'}})"
                                      ".then(r => r.text(), e => 'refused')",
                                      lenient)),
              "refused");
    ASSERT_TRUE(waitUntilProxyIsIdle());
    const auto sent = server.requests("GET", "/KXAuth/fields/lenient");
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].header("Cookie"), "");
    EXPECT_NE(sent[2].header("Cookie").find("Veltra-RULES=session-1"), std::string::npos);
}

// The browser asks for "/favicon.ico" after each document by itself, which a web view never
// does: through the page proxy that request reached the server. A script's request for it still
// does.
TEST_F(ProxyBrowserFieldTest, TheBrowsersOwnFaviconFetchReachesNoServer) {
    server.on("GET", "/favicon.ico", LocalServer::reply(200, "icon"));
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/landing.html"));
    EXPECT_EQ(awaitInPage("fetch('/favicon.ico').then(r => r.text())"), "icon");
    ASSERT_TRUE(waitUntilProxyIsIdle());
    EXPECT_EQ(server.requests("GET", "/favicon.ico").size(), 1u);
}

}  // namespace

namespace {

// One long field of a served answer reaches the page up to what the transport takes of a
// header line (100 KiB); a longer one fails the page's fetch at once, the server asked once.
TEST_F(ProxyBrowserFieldTest, OneLongFieldReachesThePageOrFailsItsFetchAtOnce) {
    server.on("GET", "/KXAuth/long-field/*", [](const Request& request, Response& response) {
        const auto size =
            std::stoul(request.path.substr(std::string("/KXAuth/long-field/").size()));
        response.set_header("X-Qx-Field", std::string(size, 'f'));
        response.set_content("field", "text/plain");
    });
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    const std::pair<std::size_t, bool> fields[] = {
        {99 * 1024, true}, {101 * 1024, false}, {150 * 1024, false}, {300 * 1024, false}};
    for (const auto& [size, reaches] : fields) {
        const std::string path = "/KXAuth/long-field/" + std::to_string(size);
        SCOPED_TRACE(path);
        const auto start = std::chrono::steady_clock::now();
        const std::string seen = awaitInPage(
            fmt::format("fetch('{}').then(r => String(r.headers.get('X-Qx-Field').length),"
                        " e => e.name)",
                        path));
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(seen, reaches ? std::to_string(size) : "TypeError");
        if (!reaches)
            EXPECT_LT(took, std::chrono::seconds(2));
        ASSERT_TRUE(waitUntilProxyIsIdle());
        EXPECT_EQ(server.requests("GET", path).size(), 1u);
    }
}

}  // namespace
