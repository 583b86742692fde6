// A real page's traffic as a browser handles it, under load: large uploads, answers the page
// leaves unread, cookies by their SameSite rules and in one jar with the server's, the page's
// cache modes, the browser's cache of preflights, bodies that cannot be sent, documents of any
// size, the length of an answer, and the web view's own marker kept to the requests it serves.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <mutex>

#include "Platform/URLLoading/HTTPCookieStorage.h"
#include "Platform/URLLoading/URLSessionConfiguration.h"
#include "Platform/WebKit/WKWebView.h"
#include "Platform/WebKit/WKWebsiteDataStore.h"
#include "TestSupport/CountedAnswer.h"
#include "TestSupport/HTTPTestRoutes.h"
#include "TestSupport/PeakMemory.h"
#include "TestSupport/Sanitizers.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPCache.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "VeltraMobileSDK/Tests/WebView/ProxyTestSupport.h"

namespace {

using Request = LocalServer::Request;
using Response = LocalServer::Response;
using namespace std::chrono_literals;

class ProxyBrowserTrafficTest : public ProxyBrowserTest {
  protected:
    ProxyBrowserTrafficTest() {
        const std::string pageOrigin = server.baseURL();
        // The Cookie header the request came with, to any origin that asks with credentials.
        for (const char* method : {"GET", "OPTIONS"}) {
            server.on(method, "/KXAuth/traffic/cookies",
                      [pageOrigin](const Request& request, Response& response) {
                          response.set_header("Access-Control-Allow-Origin", pageOrigin);
                          response.set_header("Access-Control-Allow-Credentials", "true");
                          response.set_content(request.get_header_value("Cookie"), "text/plain");
                      });
        }
        // Sets the cookies of its query ("set=a%3D1%3B%20Path%3D%2F&set=..."), as its page.
        server.on("GET", "/KXAuth/traffic/set", [](const Request& request, Response& response) {
            for (std::size_t i = 0; i < request.get_param_value_count("set"); ++i)
                response.headers.emplace("Set-Cookie", request.get_param_value("set", i));
            response.set_content("<!doctype html><p id='set'>set</p>", "text/html");
        });
    }

    // Has the server set `cookie` for the page's own fetch; the fetch's status.
    std::string setByServer(const std::string& cookie) {
        return awaitInPage(fmt::format(
            "fetch('/KXAuth/traffic/set?set=' + encodeURIComponent('{}')).then(r => r.status)",
            cookie));
    }
    // The Cookie field of the page's next request.
    std::string sentByPage() {
        return awaitInPage("fetch('/KXAuth/traffic/cookies').then(r => r.text())");
    }
    // The page's cookie `name` as document.cookie shows it ("" for none).
    std::string pageSees(const std::string& name) {
        return evaluateText("document.cookie.split('; ').filter(c => c.startsWith('" + name +
                            "=')).join()")
            .value_or("<none>");
    }

    // A second SDK web view of the same process, with its own navigation log.
    std::shared_ptr<VKTWebView> other =
        VKTWebView::make(CGRectZero, WKWebViewConfiguration::make(), {});
    std::shared_ptr<NavigationLog> otherNavigation = std::make_shared<NavigationLog>();
    bool loadOther(const std::string& path) {
        other->setNavigationDelegate(otherNavigation);
        otherNavigation->clear();
        return ::loadAndWait(*other, URLRequest(URL::make(url(path))), *otherNavigation);
    }
    // The address of `path` on another site: "localhost" instead of the page's "127.0.0.1".
    std::string otherSite(const std::string& path) const {
        return fmt::format("http://localhost:{}{}", server.port(), path);
    }
};

// A script's upload reached the web view inside the browser's event of the paused request (as
// base64 and as text, where each zero byte takes six characters), whose reader searched its whole
// buffer again after every 64 KiB read and held it whole: 40 MB of zeros took a minute and many
// times their size in memory, and every web view of the process waited meanwhile. The copies
// are dropped as they are read, the body goes out through the relay as the browser sends it, and
// another web view loads while the server holds the upload's answer.
TEST_F(ProxyBrowserTrafficTest, ALargeUploadArrivesWholeWhileAnotherWebViewLoads) {
#if defined(VELTRA_ADDRESS_SANITIZER)
    // The sanitizer's quarantine keeps freed memory resident.
    constexpr bool checksMemory = false;
#else
    constexpr bool checksMemory = true;
#endif
    constexpr std::size_t size = 40u * 1024 * 1024;
    struct Upload {
        std::mutex mutex;
        std::string received;
        HTTPTestRoutes::Gate answer;
    };
    auto upload = std::make_shared<Upload>();
    // Read as it comes, so that the memory measured is the web view's, not the server's.
    server.onContent("/KXAuth/traffic/upload", [upload](const Request&, Response& response,
                                                        const httplib::ContentReader& reader) {
        BodyDigest digest;
        reader([&](const char* data, std::size_t length) {
            digest.add(std::string_view(data, length));
            return true;
        });
        {
            std::lock_guard lock(upload->mutex);
            upload->received = digest.text();
        }
        if (!upload->answer.wait())
            return;
        response.set_content("stored", "text/plain");
    });
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    ASSERT_EQ(evaluateText(pageDigestScript), "ready");
    const long before = peakResidentKilobytes();
    evaluateText(fmt::format(R"(
        const bytes = new Uint8Array({});
        for (let i = 0; i < bytes.length; i += 4096) bytes[i] = i % 251;
        window.sent = digest(bytes);
        fetch('/KXAuth/traffic/upload', {{method: 'POST', body: new Blob([bytes])}})
            .then(r => r.text()).then(t => window.uploaded = t, e => window.uploaded = e.message);
        'sent')",
                             size));
    ASSERT_TRUE(pumpMainQueueUntil(
        [&] {
            std::lock_guard lock(upload->mutex);
            return !upload->received.empty();
        },
        std::chrono::seconds(30)));
    if (checksMemory) {
        EXPECT_LT(peakResidentKilobytes() - before, 64 * 1024);
    }
    {
        std::lock_guard lock(upload->mutex);
        EXPECT_EQ(upload->received, evaluateText("window.sent"));
    }
    EXPECT_TRUE(loadOther("/KXAuth/portal/index.html"));
    upload->answer.open();
    ASSERT_TRUE(waitForScript("window.uploaded !== undefined"));
    EXPECT_EQ(evaluateText("window.uploaded"), "stored");
}

// A body write waited on the proxy session's one serial queue while the page read nothing, so
// every request of every SDK web view waited with it. Each request now pauses on its own.
TEST_F(ProxyBrowserTrafficTest, AnAnswerItsPageLeavesUnreadHoldsUpNoOtherRequest) {
    const CountedAnswer large(200u * 1024 * 1024);
    server.on("GET", "/KXAuth/traffic/large",
              [large](const Request&, Response& response) { large.serve(response); });
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    evaluateText("fetch('/KXAuth/traffic/large').then(r => window.unread = r); 'sent'");
    ASSERT_TRUE(waitForScript("window.unread !== undefined"));
    const auto stalled = large.waitUntilStalled();
    ASSERT_TRUE(stalled);
    ASSERT_LT(*stalled, large.size());
    EXPECT_TRUE(loadOther("/KXAuth/portal/index.html"));
    EXPECT_EQ(fetchInPage("data", "data.json"), R"(200:{"answer":42})");
    // The answer goes on once its page reads it, whole.
    EXPECT_EQ(awaitInPage(R"((async () => {
            const reader = window.unread.body.getReader();
            let count = 0;
            for (;;) {
                const { done, value } = await reader.read();
                if (done) return count;
                count += value.length;
            }
        })())",
                          std::chrono::seconds(90)),
              std::to_string(large.size()));
}

// Every stored cookie went with every request for its URL, whatever site the request came from:
// SameSite=Strict and Lax cookies reached the server from another site's page, which removed the
// protection a site builds on them. The browser's jar decides now, as in Chromium.
TEST_F(ProxyBrowserTrafficTest, SameSiteCookiesGoOnlyWhereTheirSiteAllowsThem) {
    // The cookies' own site sets them, as a first party.
    ASSERT_TRUE(loadAndWait(
        otherSite("/KXAuth/traffic/set?set=qxStrict%3D1%3B%20Path%3D%2F%3B%20SameSite%3DStrict"
                  "&set=qxLax%3D1%3B%20Path%3D%2F%3B%20SameSite%3DLax")));
    EXPECT_EQ(awaitInPage("fetch('/KXAuth/traffic/cookies').then(r => r.text())"),
              "qxStrict=1; qxLax=1");
    // Another site's script asks with credentials: neither goes.
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    EXPECT_EQ(awaitInPage(fmt::format("fetch('{}', {{credentials: 'include'}}).then(r => r.text())",
                                      otherSite("/KXAuth/traffic/cookies"))),
              "");
    // Another site's link: a top-level navigation takes the lax cookie too, never the strict one.
    evaluateText(
        fmt::format("const link = document.createElement('a'); link.href = '{}';"
                    " document.body.append(link); link.click(); 'clicked'",
                    otherSite("/KXAuth/traffic/cookies")));
    ASSERT_TRUE(waitForScript("location.host.startsWith('localhost')"));
    ASSERT_TRUE(waitForScript("document.body && document.body.innerText.length > 0"));
    EXPECT_EQ(evaluateText("document.body.innerText"), "qxLax=1");
}

// Server and page kept cookies in two jars: the page could not read the server's XSRF token,
// neither side could replace or remove the other's cookie, and both values reached the server.
TEST_F(ProxyBrowserTrafficTest, ThePageAndTheServerShareOneCookieJar) {
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    // The server's token, for the page's script to send back.
    ASSERT_EQ(setByServer("XSRF-TOKEN=qx-token; Path=/"), "200");
    EXPECT_EQ(pageSees("XSRF-TOKEN"), "XSRF-TOKEN=qx-token");
    // An HttpOnly cookie stays out of the page's reach, and still goes.
    ASSERT_EQ(setByServer("qxSecret=1; Path=/; HttpOnly"), "200");
    EXPECT_EQ(pageSees("qxSecret"), "");
    EXPECT_NE(sentByPage().find("qxSecret=1"), std::string::npos);
    // The server removes the page's cookie.
    evaluateText("document.cookie = 'qxPage=p; path=/'; 'set'");
    EXPECT_NE(sentByPage().find("qxPage=p"), std::string::npos);
    ASSERT_EQ(setByServer("qxPage=; Path=/; Max-Age=0"), "200");
    EXPECT_EQ(pageSees("qxPage"), "");
    EXPECT_EQ(sentByPage().find("qxPage"), std::string::npos);
    // The page replaces the server's cookie: one value reaches the server.
    ASSERT_EQ(setByServer("qxShared=server; Path=/"), "200");
    evaluateText("document.cookie = 'qxShared=page; path=/'; 'set'");
    const std::string cookies = sentByPage();
    EXPECT_NE(cookies.find("qxShared=page"), std::string::npos) << cookies;
    EXPECT_EQ(cookies.find("qxShared=server"), std::string::npos) << cookies;
    evaluateText(
        "['XSRF-TOKEN', 'qxShared'].forEach(name =>"
        " document.cookie = name + '=; path=/; max-age=0'); 'removed'");
}

// What changes in the one jar reaches the page: a cookie's new value; a cookie the server makes
// HttpOnly (its value unchanged) leaves the page's reach yet still goes, and is Secure in the
// browser's store once the server makes it so; one that native code removes from the storage
// leaves document.cookie.
TEST_F(ProxyBrowserTrafficTest, TheStoragesChangesToACookieReachThePage) {
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    ASSERT_EQ(setByServer("qxFlag=1; Path=/"), "200");
    EXPECT_EQ(pageSees("qxFlag"), "qxFlag=1");
    ASSERT_EQ(setByServer("qxFlag=2; Path=/"), "200");
    EXPECT_EQ(pageSees("qxFlag"), "qxFlag=2");
    ASSERT_EQ(setByServer("qxFlag=2; Path=/; HttpOnly"), "200");
    EXPECT_EQ(pageSees("qxFlag"), "");
    EXPECT_NE(sentByPage().find("qxFlag=2"), std::string::npos);
    // The browser's store holds the cookie as the storage does, Secure too once it is.
    auto inStore = [](const std::string& name) -> HTTPCookiePtr {
        std::optional<std::vector<HTTPCookiePtr>> cookies;
        WKWebsiteDataStore::defaultDataStore()->httpCookieStore()->getAllCookies(
            [&](std::vector<HTTPCookiePtr> all) { cookies = std::move(all); });
        EXPECT_TRUE(pumpMainQueueUntil([&] { return cookies.has_value(); }));
        for (const auto& cookie : cookies.value_or(std::vector<HTTPCookiePtr>{})) {
            if (cookie->name() == name)
                return cookie;
        }
        return nullptr;
    };
    auto flag = inStore("qxFlag");
    ASSERT_TRUE(flag);
    EXPECT_TRUE(flag->isHTTPOnly());
    EXPECT_FALSE(flag->isSecure());
    ASSERT_EQ(setByServer("qxFlag=2; Path=/; HttpOnly; Secure"), "200");
    flag = inStore("qxFlag");
    ASSERT_TRUE(flag);
    EXPECT_TRUE(flag->isSecure());

    ASSERT_EQ(setByServer("qxDropped=1; Path=/"), "200");
    EXPECT_EQ(pageSees("qxDropped"), "qxDropped=1");
    const auto storage =
        VKTWebViewProxy::shared()->httpSession()->configuration()->httpCookieStorage();
    HTTPCookiePtr dropped;
    for (const auto& cookie : storage->cookies()) {
        if (cookie->name() == "qxDropped")
            dropped = cookie;
    }
    ASSERT_TRUE(dropped);
    storage->deleteCookie(*dropped);
    EXPECT_TRUE(waitForScript("!document.cookie.includes('qxDropped=')")) << pageSees("qxDropped");
    EXPECT_EQ(sentByPage().find("qxDropped"), std::string::npos);
    ASSERT_EQ(setByServer("qxFlag=; Path=/; Max-Age=0"), "200");
}

class ProxyBrowserCacheTest : public ProxyBrowserTrafficTest {
  protected:
    ProxyBrowserCacheTest() {
        VKTVeltra::shared()->setHTTPCache(VKTHTTPCache::makeDefault());
        // Each answer says which it was; a fresh one for an hour, or stale at once ("stale").
        server.on(
            "GET", "/KXAuth/traffic/cached/*", [this](const Request& request, Response& response) {
                std::lock_guard lock(mutex_);
                const int hit = ++hits_[request.path];
                conditional_[request.path].push_back(request.get_header_value("If-None-Match"));
                response.set_header("Cache-Control",
                                    request.path.ends_with("stale") ? "max-age=0" : "max-age=3600");
                if (request.has_header("If-None-Match")) {
                    response.status = 304;
                    return;
                }
                response.set_header("ETag", fmt::format("\"qx-{}\"", hit));
                response.set_content(fmt::format("v{}", hit), "text/plain");
            });
    }
    ~ProxyBrowserCacheTest() override { VKTVeltra::shared()->setHTTPCache(nullptr); }

    int hits(const std::string& name) {
        std::lock_guard lock(mutex_);
        return hits_["/KXAuth/traffic/cached/" + name];
    }
    std::string fetched(const std::string& name, const std::string& mode = "default") {
        return awaitInPage(fmt::format(
            "fetch('/KXAuth/traffic/cached/{}', {{cache: '{}'}}).then(r => r.text())", name, mode));
    }

    std::mutex mutex_;
    std::map<std::string, int> hits_;
    std::map<std::string, std::vector<std::string>> conditional_;
};

// The page's cache mode was not seen: "no-store", "reload" and "no-cache" got a stale stored
// answer without asking the server, "force-cache" asked although a stored answer was there.
TEST_F(ProxyBrowserCacheTest, TheCacheModeOfAFetchDecidesWhatTheCacheGivesAndKeeps) {
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    EXPECT_EQ(fetched("a"), "v1");
    EXPECT_EQ(fetched("a"), "v1");
    EXPECT_EQ(hits("a"), 1);
    // Asks, and keeps nothing.
    EXPECT_EQ(fetched("a", "no-store"), "v2");
    EXPECT_EQ(fetched("a"), "v1");
    // Asks, and keeps the new answer.
    EXPECT_EQ(fetched("a", "reload"), "v3");
    EXPECT_EQ(fetched("a"), "v3");
    // Asks whether the kept answer is still good.
    EXPECT_EQ(fetched("a", "no-cache"), "v3");
    EXPECT_EQ(hits("a"), 4);
    {
        std::lock_guard lock(mutex_);
        EXPECT_EQ(conditional_["/KXAuth/traffic/cached/a"],
                  (std::vector<std::string>{"", "", "", "\"qx-3\""}));
    }
    // A stale answer is kept and given without asking.
    EXPECT_EQ(fetched("stale"), "v1");
    EXPECT_EQ(fetched("stale", "force-cache"), "v1");
    EXPECT_EQ(hits("stale"), 1);
    EXPECT_EQ(awaitInPage("fetch('/KXAuth/traffic/cached/stale', {cache: 'only-if-cached',"
                          " mode: 'same-origin'}).then(r => r.text())"),
              "v1");
    EXPECT_EQ(awaitInPage("fetch('/KXAuth/traffic/cached/never', {cache: 'only-if-cached',"
                          " mode: 'same-origin'}).then(r => r.text())"),
              "error: Failed to fetch");
    EXPECT_EQ(hits("never"), 0);
    // The mode travels in the fragment, which neither the server nor the answer shows.
    EXPECT_EQ(awaitInPage("fetch('/KXAuth/traffic/cached/b#top', {cache: 'reload'})"
                          ".then(r => r.url.replace(location.origin, ''))"),
              "/KXAuth/traffic/cached/b");
}

// The browser's cache was off in every web view, its cache of preflight answers with it: each
// call that needs a preflight paid one more round trip through the native stack.
TEST_F(ProxyBrowserTrafficTest, ThePreflightOfACrossOriginCallIsAskedOnceWhileItsAnswerHolds) {
    const std::string pageOrigin = server.baseURL();
    for (const char* method : {"PUT", "OPTIONS"}) {
        server.on(method, "/KXAuth/traffic/preflighted",
                  [pageOrigin](const Request& request, Response& response) {
                      response.set_header("Access-Control-Allow-Origin", pageOrigin);
                      response.set_header("Access-Control-Allow-Methods", "PUT");
                      response.set_header("Access-Control-Allow-Headers", "X-Qx-Kind");
                      response.set_header("Access-Control-Max-Age", "600");
                      if (request.method == "OPTIONS")
                          response.status = 204;
                      else
                          response.set_content("put", "text/plain");
                  });
    }
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(awaitInPage(fmt::format("fetch('{}', {{method: 'PUT', headers: {{'X-Qx-Kind': "
                                          "'q'}}}}).then(r => r.text())",
                                          otherSite("/KXAuth/traffic/preflighted"))),
                  "put");
    }
    EXPECT_EQ(server.requests("PUT", "/KXAuth/traffic/preflighted").size(), 3u);
    EXPECT_EQ(server.requests("OPTIONS", "/KXAuth/traffic/preflighted").size(), 1u);
}

// A body the browser cannot give (a stream) was replaced by an empty one: the server received
// nothing, and the page heard of a success. The request fails, as it does in Chromium.
TEST_F(ProxyBrowserTrafficTest, ARequestWhoseBodyCannotBeReadFails) {
    server.on("POST", "/KXAuth/traffic/streamed", LocalServer::reply(200, "received"));
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    EXPECT_EQ(awaitInPage(R"(fetch('/KXAuth/traffic/streamed', {
            method: 'POST', duplex: 'half',
            body: new ReadableStream({ start(c) { c.enqueue(new Uint8Array([1, 2])); c.close(); } })
        }).then(r => r.status + ' ' + r.statusText))"),
              "error: Failed to fetch");
    EXPECT_TRUE(waitUntilProxyIsIdle());
    EXPECT_TRUE(server.requests("POST", "/KXAuth/traffic/streamed").empty());
}

// A main document was read whole: over 64 MiB it failed (-1103), and a smaller one was held and
// encoded whole before the browser saw any of it. It reaches the browser as it arrives.
TEST_F(ProxyBrowserTrafficTest, ADocumentLargerThanAWholeBodyMayBeLoads) {
    constexpr std::size_t size = 70u * 1024 * 1024;
    server.on("GET", "/KXAuth/traffic/long.html", [](const Request&, Response& response) {
        response.set_content_provider(
            size, "text/html", [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                static const std::string head = "<!doctype html><title>long</title><!--";
                static const std::string tail = "--><p id='end'>end</p>";
                std::string piece(std::min<std::size_t>(length, 64 * 1024), ' ');
                // The parts of the head and the tail that fall in this piece.
                const auto overlay = [&](const std::string& text, std::size_t textAt) {
                    const std::size_t from = std::max(offset, textAt);
                    const std::size_t to = std::min(offset + piece.size(), textAt + text.size());
                    if (from < to)
                        piece.replace(from - offset, to - from, text, from - textAt, to - from);
                };
                overlay(head, 0);
                overlay(tail, size - tail.size());
                return sink.write(piece.data(), piece.size());
            });
    });
    // Seconds of the browser's work under the sanitizers: on two processors shared with a build
    // and other tests it has taken more than the usual wait.
    ASSERT_TRUE(loadAndWait("/KXAuth/traffic/long.html", std::chrono::seconds(90)));
    EXPECT_EQ(evaluateText("document.getElementById('end').textContent"), "end");
    EXPECT_EQ(evaluateText("document.title"), "long");
}

// The length of an answer delivered whole was left out of its fields; scripts read it as
// Chromium gives it.
TEST_F(ProxyBrowserTrafficTest, AScriptReadsTheLengthOfAnAnswer) {
    server.on("GET", "/KXAuth/traffic/sized", [](const Request&, Response& response) {
        response.set_content_provider(
            5, "text/plain", [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                return sink.write(std::string("sized").substr(offset, length).data(), length);
            });
    });
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    EXPECT_EQ(
        awaitInPage("fetch('/KXAuth/traffic/sized')"
                    ".then(r => r.text().then(t => t + ' ' + r.headers.get('Content-Length')))"),
        "sized 5");
}

// The browser holds a marker cookie for every host the SDK's web views reach; a web view that
// loads by itself took it to that host's server too.
TEST_F(ProxyBrowserTrafficTest, AWebViewThatLoadsByItselfSendsNoMarker) {
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    // Marked once the browser confirmed it: served requests carry it from then on.
    EXPECT_EQ(fetchInPage("data", "data.json"), R"(200:{"answer":42})");
    server.on("GET", "/open/plain.html", [](const Request&, Response& response) {
        response.set_content("<!doctype html><img src='/open/image.png'>", "text/html");
    });
    server.on("GET", "/open/image.png", LocalServer::reply(404, "none"));
    server.clearRequests();
    auto plain = WKWebView::make(CGRectZero, WKWebViewConfiguration::make());
    auto log = std::make_shared<NavigationLog>();
    plain->setNavigationDelegate(log);
    ASSERT_TRUE(::loadAndWait(*plain, URLRequest(URL::make(url("/open/plain.html"))), *log));
    ASSERT_TRUE(
        pumpMainQueueUntil([&] { return !server.requests("GET", "/open/image.png").empty(); }));
    ASSERT_FALSE(server.requests("GET", "/open/plain.html").empty());
    for (const auto& request : server.requests()) {
        EXPECT_EQ(request.header("Cookie").find("veltra-credentials"), std::string::npos)
            << request.path << ": " << request.header("Cookie");
    }
}

}  // namespace
