// Pages of the loopback server's web application in a real web view (headless Chromium), every
// request of theirs served natively through the shared proxy.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <mutex>
#include <set>
#include <thread>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/FileDescriptor.h"
#include "Platform/URLLoading/HTTPCookieStorage.h"
#include "Platform/URLLoading/URLError.h"
#include "Platform/URLLoading/URLSessionConfiguration.h"
#include "TestSupport/HTTPTestRoutes.h"
#include "TestSupport/PeakMemory.h"
#include "TestSupport/Sanitizers.h"
#include "TestSupport/WebViewDriver.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "VeltraMobileSDK/Sources/WebView/HTTPResourceHandler.h"
#include "VeltraMobileSDK/Tests/WebView/ProxyTestSupport.h"

namespace {

using Events = std::vector<std::string>;

// A loopback server that takes any method, which the test server's library refuses, and
// WebSockets, which it does not speak: each request is answered "<METHOD> <path>", the fixture
// page excepted, and its connection closed; a WebSocket echoes its first text message. Each
// connection has its own thread: the browser opens connections of its own that never send a
// request, which would otherwise hold up every other one.
class AnyMethodServer {
  public:
    AnyMethodServer() {
        listener_.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_.get(), 16);
        ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~AnyMethodServer() {
        ::shutdown(listener_.get(), SHUT_RDWR);
        thread_.join();
        listener_.reset();
        std::vector<std::thread> connections;
        {
            std::lock_guard lock(mutex_);
            for (const int connection : open_)
                ::shutdown(connection, SHUT_RDWR);
            connections = std::move(connections_);
        }
        for (auto& thread : connections)
            thread.join();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    std::vector<std::string> requestLines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

    static constexpr const char* page = R"(<!doctype html><p>dav</p><script>
window.results = {};
window.send = function (key, method) {
    fetch('/dav', { method: method })
        .then(r => r.text()).then(t => window.results[key] = t)
        .catch(e => window.results[key] = 'error: ' + e.message);
};
</script>)";

  private:
    void serve() {
        for (;;) {
            const int connection = ::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                return;
            std::lock_guard lock(mutex_);
            open_.insert(connection);
            connections_.emplace_back([this, connection] {
                const FileDescriptor owned(connection);
                answer(connection);
                std::lock_guard lock(mutex_);
                open_.erase(connection);
            });
        }
    }

    void answer(int connection) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::read(connection, buffer, sizeof buffer);
            if (n <= 0)
                return;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        {
            const std::string line = request.substr(0, request.find("\r\n"));
            const std::string method = line.substr(0, line.find(' '));
            const std::string path =
                line.substr(method.size() + 1, line.rfind(' ') - method.size() - 1);
            {
                std::lock_guard lock(mutex_);
                lines_.push_back(method + " " + path);
            }
            if (std::string lower = asciiLowercase(request);
                lower.find("upgrade: websocket") != std::string::npos) {
                echoOnce(connection, request);
                return;
            }
            const bool isPage = path == "/dav.html";
            const std::string body = isPage ? page : method + " " + path;
            const std::string answer =
                std::string("HTTP/1.1 200 OK\r\nContent-Type: ") +
                (isPage ? "text/html" : "text/plain") +
                "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) +
                "\r\n\r\n" + body;
            [[maybe_unused]] auto written = ::write(connection, answer.data(), answer.size());
        }
    }

    // Completes the handshake of `request`, then sends back the first (masked) text frame.
    static void echoOnce(int connection, const std::string& request) {
        const auto keyAt = asciiLowercase(request).find("sec-websocket-key:");
        std::string key = request.substr(keyAt + 18, request.find("\r\n", keyAt) - keyAt - 18);
        key.erase(0, key.find_first_not_of(' '));
        const std::string accepted = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
        unsigned char digest[SHA_DIGEST_LENGTH];
        ::SHA1(reinterpret_cast<const unsigned char*>(accepted.data()), accepted.size(), digest);
        unsigned char encoded[4 * ((SHA_DIGEST_LENGTH + 2) / 3) + 1];
        ::EVP_EncodeBlock(encoded, digest, SHA_DIGEST_LENGTH);
        const std::string answer =
            "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Accept: " +
            std::string(reinterpret_cast<char*>(encoded)) + "\r\n\r\n";
        [[maybe_unused]] auto sent = ::write(connection, answer.data(), answer.size());
        unsigned char header[2];
        if (::read(connection, header, 2) == 2 && (header[1] & 0x7f) < 126) {
            const std::size_t length = header[1] & 0x7f;
            unsigned char mask[4];
            std::string payload(length, '\0');
            if (::read(connection, mask, 4) == 4 &&
                ::read(connection, payload.data(), length) == static_cast<ssize_t>(length)) {
                for (std::size_t i = 0; i < length; ++i)
                    payload[i] = static_cast<char>(payload[i] ^ mask[i % 4]);
                std::string frame = {static_cast<char>(0x81), static_cast<char>(length)};
                frame += payload;
                sent = ::write(connection, frame.data(), frame.size());
            }
        }
    }

    FileDescriptor listener_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    std::set<int> open_;
    std::vector<std::thread> connections_;
};

TEST_F(ProxyBrowserTest, ThePortalLoadsWithEveryRequestServedNatively) {
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    EXPECT_EQ(navigation->events, (Events{"start", "commit", "finish"}));
    ASSERT_TRUE(
        waitForScript("window.appLoaded === true && document.getElementById('logo').complete"
                      " && document.getElementById('logo').naturalWidth === 1"));
    EXPECT_EQ(evaluateText("getComputedStyle(document.body).margin"), "0px");
    EXPECT_EQ(sessionRequestCount(), 1u);
    for (const char* path : {"/KXAuth/portal/index.html", "/KXAuth/portal/app.js",
                             "/KXAuth/portal/style.css", "/KXAuth/portal/logo.png"})
        EXPECT_EQ(server.requests("GET", path).size(), 1u) << path;
    // Everything the page asked for came through the proxy, which marks its user agent.
    for (const auto& request : server.requests()) {
        if (request.path == "/KXAuth/mobile")
            continue;
        EXPECT_TRUE(request.header("User-Agent").ends_with(" WKWebView/42 VeltraWebViewProxy/42"))
            << request.path << ": " << request.header("User-Agent");
    }
    // The session cookie never reaches the page.
    EXPECT_EQ(evaluateText("document.cookie"), "");
    EXPECT_TRUE(cookieStorageHasSession());
}

TEST_F(ProxyBrowserTest, ARedirectChainReachesThePageAsTwoRedirects) {
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/hop1"));
    EXPECT_EQ(navigation->events, (Events{"start", "redirect", "redirect", "commit", "finish"}));
    EXPECT_EQ(webView->url()->path(), "/KXAuth/portal/landing.html");
    EXPECT_EQ(evaluateText("document.getElementById('landing').textContent"), "landed");
    EXPECT_EQ(server.requests("GET", "/KXAuth/portal/hop1").size(), 1u);
    EXPECT_EQ(server.requests("GET", "/KXAuth/portal/hop2").size(), 1u);
}

TEST_F(ProxyBrowserTest, ScriptsSeeA404WithItsBodyWhileADocument404FailsTheNavigation) {
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    EXPECT_EQ(fetchInPage("missing", "missing"), "404:no such page: missing");

    EXPECT_FALSE(loadAndWait("/KXAuth/portal/missing"));
    EXPECT_EQ(navigation->events.back(), "failProvisional");
    ASSERT_EQ(navigation->errors.size(), 1u);
    auto error = std::dynamic_pointer_cast<const VKTHTTPError>(navigation->errors[0]);
    ASSERT_TRUE(error) << navigation->errors[0]->domain();
    EXPECT_EQ(error->domain(), VKTHTTPError::errorDomain);
    EXPECT_EQ(error->code(), 404);
    EXPECT_EQ(std::any_cast<URL>(error->userInfo().at(NSURLErrorFailingURLErrorKey)),
              *URL::make(url("/KXAuth/portal/missing")));
    // The page stays as it was.
    EXPECT_EQ(evaluateText("document.getElementById('out').textContent"), "portal");
}

TEST_F(ProxyBrowserTest, TwoSimultaneousRequestsForOneURLBothComplete) {
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    // Both wait together for a new browser session, so both are under way at once.
    forgetBrowserSession();
    portal->holdSessions();
    evaluateText("fetchInto('a', 'data.json'); fetchInto('b', 'data.json'); 'sent'");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return portal->gate().waiting() == 1; }));
    // Through the page proxy the browser's own cache may hold the second back until the first
    // has its answer, as Chromium does for two requests of one URL on any page; on the paused
    // road both are under way at once.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return proxy->runningTaskCount() >= 1; }));
    portal->gate().release();
    ASSERT_TRUE(waitForScript("window.results.a && window.results.b"));
    EXPECT_EQ(evaluateText("window.results.a"), R"(200:{"answer":42})");
    EXPECT_EQ(evaluateText("window.results.b"), R"(200:{"answer":42})");
    EXPECT_EQ(server.requests("GET", "/KXAuth/portal/data.json").size(), 2u);
    EXPECT_TRUE(waitUntilProxyIsIdle());
}

TEST_F(ProxyBrowserTest, TheBrowserSessionIsEstablishedAndRestored) {
    VKTVeltra::shared()->setOrvaneUIMode(true);
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    EXPECT_TRUE(cookieStorageHasSession());
    portal->scriptUpdateSession({401});
    EXPECT_EQ(fetchInPage("update", "updateSession"), "200:updated");
    const auto sessions = server.requests("GET", "/KXAuth/mobile");
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[0].query, "");
    EXPECT_EQ(sessions[1].query, "reAuth=true");
    EXPECT_EQ(server.requests("GET", "/KXAuth/portal/updateSession").size(), 2u);
    EXPECT_TRUE(cookieStorageHasSession());
    EXPECT_EQ(notifications.count(VKTWebViewProxy::sessionUnavailableNotification), 0u);
}

TEST_F(ProxyBrowserTest, SessionLossPostsItsNotification) {
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    portal->expireSessions();
    EXPECT_EQ(fetchInPage("data", "data.json"), "-1:");
    ASSERT_TRUE(pumpMainQueueUntil(
        [&] { return notifications.count(VKTWebViewProxy::sessionUnavailableNotification) == 1; }));
    EXPECT_FALSE(cookieStorageHasSession());
    // An expired session is for the application to show, not a script failure to announce.
    EXPECT_EQ(notifications.count(VKTWebViewProxy::unableToLoadAJAXRequestNotification), 0u);
    // The failed request is not asked for again.
    EXPECT_EQ(server.requests("GET", "/KXAuth/portal/data.json").size(), 1u);
}

TEST_F(ProxyBrowserTest, AnAnswerAfterThePageGaveUpIsHarmless) {
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    forgetBrowserSession();
    portal->holdSessions();
    evaluateText(
        "window.pending = new XMLHttpRequest(); pending.open('GET', 'data.json'); pending.send();"
        " 'sent'");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return portal->gate().waiting() == 1; }));
    evaluateText("window.pending.abort(); 'aborted'");
    // The stop cancels the waiting request; its answer then meets a stopped task.
    ASSERT_TRUE(waitUntilProxyIsIdle());
    EXPECT_EQ(loggedCount("This task has already been stopped"), 1u);
    portal->gate().release();
    EXPECT_EQ(fetchInPage("after", "data.json"), R"(200:{"answer":42})");
    EXPECT_EQ(server.requests("GET", "/KXAuth/portal/data.json").size(), 1u);
}

TEST_F(ProxyBrowserTest, APageCookieAndTheSessionCookieBothReachTheServer) {
    server.on("GET", "/KXAuth/portal/cookies",
              [](const LocalServer::Request& request, LocalServer::Response& response) {
                  response.set_content(request.get_header_value("Cookie"), "text/plain");
              });
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    evaluateText("document.cookie = 'x=y'; document.cookie = 'Veltra-RULES=forged'; 'set'");
    const std::string cookies = fetchInPage("cookies", "cookies");
    EXPECT_TRUE(cookies.starts_with("200:Veltra-RULES=session-1")) << cookies;
    EXPECT_NE(cookies.find("x=y"), std::string::npos) << cookies;
    // The page cannot replace the HttpOnly session cookie.
    EXPECT_EQ(cookies.find("forged"), std::string::npos) << cookies;
    // The session survives: the page's next request needs it, and nothing was lost.
    EXPECT_EQ(fetchInPage("data", "data.json"), R"(200:{"answer":42})");
    EXPECT_EQ(sessionRequestCount(), 1u);
    EXPECT_TRUE(waitUntilProxyIsIdle());
    EXPECT_EQ(notifications.count(VKTWebViewProxy::sessionUnavailableNotification), 0u);
}

TEST_F(ProxyBrowserTest, ScriptRequestsWithoutTheHeaderGetTheirErrorStatusAndBody) {
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    evaluateText(R"(
        fetch('missing').then(r => r.text().then(t => window.results.fetched = r.status + ':' + t))
            .catch(e => window.results.fetched = 'error: ' + e.message);
        const plain = new XMLHttpRequest();
        plain.open('GET', 'missing');
        plain.onload = () => window.results.plain = plain.status + ':' + plain.responseText;
        plain.onerror = () => window.results.plain = 'error';
        plain.send();
        'sent')");
    ASSERT_TRUE(waitForScript("window.results.fetched && window.results.plain"));
    EXPECT_EQ(evaluateText("window.results.fetched"), "404:no such page: missing");
    EXPECT_EQ(evaluateText("window.results.plain"), "404:no such page: missing");
    // A document of the same answer still fails its navigation.
    EXPECT_FALSE(loadAndWait("/KXAuth/portal/missing"));
    EXPECT_EQ(navigation->events.back(), "failProvisional");
}

TEST_F(ProxyBrowserTest, AnEventSourceGetsItsFirstEventWhileTheServerHoldsTheRest) {
    HTTPTestRoutes::Gate rest;
    server.on("GET", "/KXAuth/portal/events",
              [&rest](const LocalServer::Request&, LocalServer::Response& response) {
                  response.set_chunked_content_provider(
                      "text/event-stream",
                      [&rest, sent = 0](std::size_t, httplib::DataSink& sink) mutable {
                          if (sent++ == 0) {
                              const std::string first = "data: first\n\n";
                              return sink.write(first.data(), first.size());
                          }
                          // Until the test saw the first event.
                          if (!rest.wait())
                              return false;
                          const std::string second = "data: second\n\n";
                          sink.write(second.data(), second.size());
                          sink.done();
                          return true;
                      });
              });
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    evaluateText(
        "window.results.events = [];"
        "window.source = new EventSource('events');"
        "source.onmessage = event => {"
        "    window.results.events.push(event.data);"
        "    if (event.data === 'second') source.close();"
        "}; 'opened'");
    ASSERT_TRUE(waitForScript("window.results.events.length === 1"));
    EXPECT_EQ(evaluateText("window.results.events.join()"), "first");
    rest.release();
    ASSERT_TRUE(waitForScript("window.results.events.length === 2"));
    EXPECT_EQ(evaluateText("window.results.events.join()"), "first,second");
    EXPECT_TRUE(waitUntilProxyIsIdle());
}

TEST_F(ProxyBrowserTest, A200MegabyteBodyReachesThePageWithoutBeingHeldWhole) {
#if defined(VELTRA_ADDRESS_SANITIZER)
    // The sanitizer's quarantine keeps freed memory resident, so only the delivery is checked,
    // on a body small enough for its slower build.
    constexpr bool checksMemory = false;
    constexpr std::size_t size = 32u * 1024 * 1024;
#else
    constexpr bool checksMemory = true;
    constexpr std::size_t size = 200u * 1024 * 1024;
#endif
    server.on("GET", "/KXAuth/portal/large",
              [](const LocalServer::Request&, LocalServer::Response& response) {
                  response.set_content_provider(
                      size, "application/octet-stream",
                      [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                          static const std::string block(64 * 1024, 'q');
                          (void)offset;
                          return sink.write(block.data(), std::min(length, block.size()));
                      });
              });
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    const long before = peakResidentKilobytes();
    evaluateText(R"(
        fetch('large').then(async response => {
            const reader = response.body.getReader();
            let count = 0;
            for (;;) {
                const { done, value } = await reader.read();
                if (done) break;
                count += value.length;
            }
            window.results.large = String(count);
        }).catch(e => window.results.large = 'error: ' + e.message);
        'sent')");
    // Longer than the usual wait: the body is large and the machine may be busy.
    ASSERT_TRUE(
        ::waitForScript(*webView, "window.results.large !== undefined", std::chrono::seconds(90)));
    EXPECT_EQ(evaluateText("window.results.large"), std::to_string(size));
    // Held whole, the body alone would be 200 MB, and its encoding for the browser more.
    if (checksMemory) {
        EXPECT_LT(peakResidentKilobytes() - before, 64 * 1024);
    }
}

// Browsers normalise DELETE, GET, HEAD, OPTIONS, POST and PUT only: "patch" reaches the server in
// lower case, as from Chromium itself.
TEST_F(ProxyBrowserTest, TheSixNormalisedMethodsInAnyCaseAndOtherTokensReachTheServerAsSent) {
    AnyMethodServer dav;
    navigation->clear();
    ASSERT_TRUE(::loadAndWait(*webView, URLRequest(URL::make(dav.url("/dav.html"))), *navigation));
    evaluateText(
        "send('patch', 'patch'); send('upperPatch', 'PATCH'); send('propfind', 'PROPFIND');"
        " send('del', 'delete'); send('put', 'pUt'); 'sent'");
    ASSERT_TRUE(
        waitForScript("window.results.patch && window.results.upperPatch"
                      " && window.results.propfind && window.results.del && window.results.put"));
    EXPECT_EQ(evaluateText("window.results.patch"), "patch /dav");
    EXPECT_EQ(evaluateText("window.results.upperPatch"), "PATCH /dav");
    EXPECT_EQ(evaluateText("window.results.propfind"), "PROPFIND /dav");
    EXPECT_EQ(evaluateText("window.results.del"), "DELETE /dav");
    EXPECT_EQ(evaluateText("window.results.put"), "PUT /dav");
}

TEST_F(ProxyBrowserTest, AWebSocketToThePagesOwnServerConnects) {
    AnyMethodServer own;
    ASSERT_TRUE(::loadAndWait(*webView, URLRequest(URL::make(own.url("/dav.html"))), *navigation));
    evaluateText(
        "const socket = new WebSocket(location.origin.replace('http', 'ws') + '/echo');"
        "socket.onopen = () => socket.send('ping');"
        "socket.onmessage = event => window.results.socket = event.data;"
        "socket.onerror = () => window.results.socket = 'error'; 'opened'");
    ASSERT_TRUE(waitForScript("window.results.socket"));
    EXPECT_EQ(evaluateText("window.results.socket"), "ping");
}

TEST_F(ProxyBrowserTest, ServiceWorkerRegistrationFailsWithAClearError) {
    ASSERT_TRUE(loadAndWait("/KXAuth/portal/index.html"));
    evaluateText(
        "navigator.serviceWorker.register('worker.js')"
        ".then(() => window.results.worker = 'registered')"
        ".catch(e => window.results.worker = e.name + ': ' + e.message); 'sent'");
    ASSERT_TRUE(waitForScript("window.results.worker"));
    EXPECT_EQ(evaluateText("window.results.worker"),
              "NotSupportedError: Service workers are not available in this web view: its "
              "requests are always served natively.");
    EXPECT_TRUE(server.requests("GET", "/KXAuth/portal/worker.js").empty());
}

}  // namespace
