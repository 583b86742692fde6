#pragma once
// Helpers of the page-proxy tests: the server's web application on a loopback server (browser
// session, pages that need it, redirects, errors, the session update, a page of many resources),
// a platform scheme task that records the answers it gets, a recorder of the proxy's
// notifications, and fixtures that connect the SDK to the loopback server.

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LoopbackServer/LocalServer.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/OSLog/CapturingOSLogSink.h"
#include "Platform/WebKit/WKURLSchemeHandler.h"
#include "TestSupport/HTTPTestRoutes.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/WebViewDriver.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSession.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewProxy.h"
#include "VeltraMobileSDK/Tests/HTTP/HTTPTestSupport.h"
#include "VeltraMobileSDK/Tests/SessionTestSupport.h"

// Defines the page's digest(bytes): the length and a checksum of a body, as bodyDigest() makes
// them of the same bytes natively; evaluates to "ready".
inline constexpr const char* pageDigestScript = R"(
    window.digest = bytes => {
        let sum = 0;
        for (let i = 0; i < bytes.length; ++i) sum = (sum * 31 + bytes[i]) % 1000000007;
        return bytes.length + ':' + sum;
    };
    'ready')";
std::string bodyDigest(std::string_view bytes);
// The same digest of a body read piece by piece.
class BodyDigest {
  public:
    void add(std::string_view bytes);
    std::string text() const;

  private:
    std::uint64_t sum_ = 0;
    std::size_t size_ = 0;
};

// The server's web application below "/KXAuth" (the web URL of server version 8.5):
//   GET  /KXAuth/mobile             the browser session: with "Authorization: Bearer valid-token"
//                                   sets "Veltra-RULES" (path /KXAuth), else 401; a scripted
//                                   refusal instead when set; waits at the gate when held
//   ANY  /KXAuth/portal/...         needs a valid "Veltra-RULES" cookie, else 403 with the
//                                   session-expired error body; then:
//        index.html, app.js, style.css, logo.png, data.json   the portal and its resources
//        hop1 -> 302 hop2 -> 302 landing.html                  a redirect chain
//        missing                                                404 with a text body
//        updateSession                                          the scripted statuses, then 200
//        echo                                                   200, body: method and User-Agent
//   GET  /KXAuth/bench/page.html    a page of benchmarkResources scripts (no session needed)
//   GET  /open/...                  200 "open" without any session
class PortalModule : public LocalServerModule {
  public:
    static constexpr const char* accessToken = "valid-token";
    static constexpr int benchmarkResources = 50;

    void install(LocalServer& server) override;

    // The next session requests answer `status` with these header fields and a JSON error body
    // (`failureCode` as "error"); nothing restores the normal answer.
    void refuseSessions(int status, std::string failureCode = "insufficient_permissions",
                        HTTPHeaderFields headers = {});
    // Session requests wait at the gate until released.
    void holdSessions() { holdSessions_ = true; }
    HTTPTestRoutes::Gate& gate() { return gate_; }
    // Every session issued so far stops being valid.
    void expireSessions();
    // What the next calls of updateSession answer, in order (then 200 "updated").
    void scriptUpdateSession(std::vector<int> statuses);

    static std::string portalPage();
    static std::string benchmarkPage();

  private:
    void serveSession(const LocalServer::Request& request, LocalServer::Response& response);
    void servePortal(const LocalServer::Request& request, LocalServer::Response& response);
    bool hasValidSession(const LocalServer::Request& request) const;

    mutable std::mutex mutex_;
    std::optional<int> refusal_;
    std::string refusalCode_;
    HTTPHeaderFields refusalHeaders_;
    int issued_ = 0;
    int validFrom_ = 1;
    std::vector<int> updateStatuses_;
    std::atomic<bool> holdSessions_{false};
    HTTPTestRoutes::Gate gate_;
};

// The platform task of one page request, answered into a record: "redirect 302 <location>",
// "response 200", "data <bytes>", "finish", "fail <code>".
class RecordedPageRequest : public WKURLSchemeTask::Client,
                            public std::enable_shared_from_this<RecordedPageRequest> {
  public:
    static std::shared_ptr<RecordedPageRequest> make(URLRequest request);

    void taskDidPerformRedirection(WKURLSchemeTask& task, URLResponsePtr response,
                                   URLRequest newRequest) override;
    void taskDidReceiveResponse(WKURLSchemeTask& task, URLResponsePtr response) override;
    void taskDidReceiveData(WKURLSchemeTask& task, Bytes data) override;
    void taskDidFinish(WKURLSchemeTask& task) override;
    void taskDidFail(WKURLSchemeTask& task, ErrorPtr error) override;

    const std::shared_ptr<WKURLSchemeTask>& task() const { return task_; }
    bool completed() const { return task_->isCompleted(); }
    std::vector<std::string> events;
    std::vector<URLResponsePtr> responses;  // redirects first, then the response
    std::string body;
    ErrorPtr error;

  private:
    std::shared_ptr<WKURLSchemeTask> task_;
};

// Every posting of the proxy's four notifications, in order, on the posting thread.
class ProxyNotificationRecorder {
  public:
    ProxyNotificationRecorder();
    std::vector<Notification> posted(const std::string& name) const;
    std::size_t count(const std::string& name) const { return posted(name).size(); }

  private:
    mutable std::mutex mutex_;
    std::vector<Notification> notifications_;
    std::vector<ObservationToken> tokens_;
};

// The SDK connected to a loopback server with the portal, a signed-in user (the SDK's session
// with the portal's token), debug logging captured, and one SDK web view that is never loaded:
// requests are started on the shared proxy directly.
class ProxyIntegrationTest : public VeltraTest {
  protected:
    ProxyIntegrationTest();
    ~ProxyIntegrationTest() override;

    std::string url(const std::string& path) const { return server.url(path); }
    // Starts a page request for `path` (a path of the server, or a whole URL) on the proxy.
    std::shared_ptr<RecordedPageRequest> start(const std::string& pathOrURL,
                                               HTTPHeaderFields headers = {});
    // Starts and waits until it was answered to the end.
    std::shared_ptr<RecordedPageRequest> load(const std::string& pathOrURL,
                                              HTTPHeaderFields headers = {});
    bool waitUntilCompleted(const std::shared_ptr<RecordedPageRequest>& request);
    // Until the proxy has forgotten every task.
    bool waitUntilProxyIsIdle();
    std::size_t sessionRequestCount() const;
    // Whether a log line with exactly this text (after its level and tag) was written.
    bool logged(const std::string& text) const;
    std::size_t loggedCount(const std::string& text) const;
    bool cookieStorageHasSession() const;

    LocalServer server;
    std::shared_ptr<PortalModule> portal = std::make_shared<PortalModule>();
    // The SDK's own session, signed in with the portal's token as a restarted process finds it.
    std::shared_ptr<VKTAuthenticationSession> auth = restoredSession(PortalModule::accessToken);
    std::shared_ptr<CapturingOSLogSink> sink;
    std::shared_ptr<VKTWebView> webView;
    std::shared_ptr<VKTWebViewProxy> proxy;
    ProxyNotificationRecorder notifications;
};

// The same with the web view in a real browser (headless Chromium): pages of the server are
// loaded, and every request of theirs is served natively through the shared proxy.
class ProxyBrowserTest : public ProxyIntegrationTest {
  protected:
    ProxyBrowserTest() { webView->setNavigationDelegate(navigation); }

    // Loads a page of the server (a path, or a whole URL) and waits until its navigation ended;
    // true when it finished.
    bool loadAndWait(const std::string& pathOrURL,
                     std::chrono::seconds patience = webviewdriver::patience);
    std::optional<std::string> evaluateText(const std::string& script) {
        return ::evaluateText(*webView, script);
    }
    bool waitForScript(const std::string& condition,
                       std::chrono::seconds patience = webviewdriver::patience) {
        return ::waitForScript(*webView, condition, patience);
    }
    // Runs the page's XHR helper and waits for "<status>:<body>".
    std::string fetchInPage(const std::string& key, const std::string& path);
    // Runs `script`, an expression whose promise settles with a text, and waits for that text;
    // "error: <message>" when it is rejected.
    std::string awaitInPage(const std::string& script,
                            std::chrono::seconds patience = webviewdriver::patience);
    void forgetBrowserSession();

    std::shared_ptr<NavigationLog> navigation = std::make_shared<NavigationLog>();
};
