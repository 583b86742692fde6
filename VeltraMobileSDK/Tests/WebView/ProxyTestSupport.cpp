/*
 * Runs a small web application on the loopback server and records what the page proxy makes of
 * requests to it. PortalModule hands out numbered session cookies and serves portal pages only to
 * requests that carry a valid one; tests steer it through refusals, expiry, scripted answers and a
 * gate, with the shared fields under a mutex. RecordedPageRequest turns the callbacks of a scheme
 * task into short event strings, and ProxyNotificationRecorder collects what the proxy posts. The
 * fixture connects these to the process-wide proxy and settings, so its destructor has to undo
 * what its constructor and the tests changed. ProxyBrowserTest does the same work through scripts
 * in a real page.
 */
#include "VeltraMobileSDK/Tests/WebView/ProxyTestSupport.h"

#include <fmt/format.h>

#include <algorithm>

#include "Platform/URLLoading/HTTPCookieStorage.h"
#include "Platform/URLLoading/URLSessionConfiguration.h"
#include "VeltraMobileSDK/Sources/Core/VKTDiagnostics.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"

namespace {

using Request = LocalServer::Request;
using Response = LocalServer::Response;

// Used both to register the route and to cut the page name out of the path, so the two cannot
// drift apart. The final slash belongs to it: without it, names would begin with one.
constexpr const char* portalPrefix = "/KXAuth/portal/";

// A 1x1 transparent PNG.
const std::string& pixel() {
    static const std::string bytes = [] {
        const unsigned char data[] = {
            0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
            0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
            0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78,
            0x9c, 0x63, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x01, 0x0d, 0x0a, 0x2d, 0xb4, 0x00,
            0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
        // The length is passed explicitly because the data contains zero bytes, at which a plain C
        // string would end.
        return std::string(reinterpret_cast<const char*>(data), sizeof data);
    }();
    return bytes;
}

// The answer to a portal request without a valid session. The tests expect it to be recognised as
// an expired session, not just as any 403.
void sessionExpired(Response& response) {
    response.status = 403;
    response.set_content(
        R"({"error":"invalid_request","error_description":"The browser session has expired."})",
        "application/json");
}

}  // namespace

// The result depends on the bytes and their order, not on how they are cut into chunks, so a
// streamed body can be compared with a whole one. Starting from a sum of 0, "ab" gives 97 and then
// 97 * 31 + 98 = 3105, in one call or two. Reading the bytes as unsigned char keeps values above
// 127 from being added as negative numbers.
void BodyDigest::add(std::string_view bytes) {
    for (const unsigned char byte : bytes)
        sum_ = (sum_ * 31 + byte) % 1000000007;
    size_ += bytes.size();
}

// Puts the size before the sum, so a truncated body can be told from an altered one at a glance.
std::string BodyDigest::text() const {
    return fmt::format("{}:{}", size_, sum_);
}

std::string bodyDigest(std::string_view bytes) {
    BodyDigest digest;
    digest.add(bytes);
    return digest.text();
}

// --- PortalModule

std::string PortalModule::portalPage() {
    // The relative addresses resolve to the names that servePortal knows. fetchInPage depends on
    // fetchInto and window.results: a result is stored as "status:body", or as "-1:" if the
    // request failed without an answer. The script header set in xhr makes these count as script
    // requests.
    return R"(<!doctype html>
<html><head><title>Portal</title>
<link rel="stylesheet" href="style.css">
<script src="app.js"></script>
</head><body>
<img id="logo" src="logo.png">
<div id="out">portal</div>
<script>
window.xhr = function (url, done) {
    var request = new XMLHttpRequest();
    request.open('GET', url);
    request.setRequestHeader('X-Requested-With', 'XMLHttpRequest');
    request.onload = function () { done(request.status, request.responseText); };
    request.onerror = function () { done(-1, ''); };
    request.send();
};
window.results = {};
window.fetchInto = function (key, url) {
    window.xhr(url, function (status, body) { window.results[key] = status + ':' + body; });
};
</script>
</body></html>)";
}

std::string PortalModule::benchmarkPage() {
    std::string page = "<!doctype html><html><head><title>Bench</title>";
    // The names r0.js, r1.js and so on need no entries of their own, since the bench route answers
    // any name with a script.
    for (int i = 0; i < benchmarkResources; ++i)
        page += fmt::format("<script src=\"r{}.js\"></script>", i);
    page += "</head><body><p>bench</p></body></html>";
    return page;
}

// The handlers keep a plain pointer to this module, so it has to live as long as the server may
// call them.
void PortalModule::install(LocalServer& server) {
    server.on("GET", "/KXAuth/mobile", [this](const Request& request, Response& response) {
        serveSession(request, response);
    });
    for (const char* method : {"GET", "POST"}) {
        server.on(
            method, std::string(portalPrefix) + "*",
            [this](const Request& request, Response& response) { servePortal(request, response); });
    }
    // Bench pages and those under "/open/" are served without looking at the session cookie,
    // unlike the portal's.
    server.on("GET", "/KXAuth/bench/*", [](const Request& request, Response& response) {
        if (request.path == "/KXAuth/bench/page.html") {
            response.set_content(benchmarkPage(), "text/html");
            return;
        }
        // Each script marks itself, so the page can tell that all ran.
        const auto name = request.path.substr(request.path.rfind('/') + 1);
        // Everything after the "//" is a comment for the browser: the name and 512 spaces, which
        // give each script some size without adding work.
        response.set_content(
            "window.loaded = (window.loaded || 0) + 1; // " + name + std::string(512, ' '),
            "application/javascript");
    });
    server.on("GET", "/open/*", LocalServer::reply(200, "open"));
}

// Stays in force for all following session requests, not just the next one.
void PortalModule::refuseSessions(int status, std::string failureCode, HTTPHeaderFields headers) {
    std::lock_guard lock(mutex_);
    refusal_ = status;
    refusalCode_ = std::move(failureCode);
    refusalHeaders_ = std::move(headers);
}

// Sessions count as valid from validFrom_ to issued_. With one issued, validFrom_ becomes 2 and
// the range is empty, while the next session gets number 2 and is valid again.
void PortalModule::expireSessions() {
    std::lock_guard lock(mutex_);
    validFrom_ = issued_ + 1;
}

// Replaces statuses left over from an earlier script instead of adding to them.
void PortalModule::scriptUpdateSession(std::vector<int> statuses) {
    std::lock_guard lock(mutex_);
    updateStatuses_ = std::move(statuses);
}

void PortalModule::serveSession(const Request& request, Response& response) {
    // Waits before taking the mutex. A request held at the gate with the mutex locked would block
    // the portal pages and the test's own calls that change this module.
    if (holdSessions_)
        gate_.wait();
    std::lock_guard lock(mutex_);
    // Checked before the token, so a refusal applies to requests with a good token too.
    if (refusal_) {
        response.status = *refusal_;
        for (const auto& [name, value] : refusalHeaders_)
            response.set_header(name, value);
        // The doubled braces are how fmt writes a literal brace; only the inner pair is replaced
        // by the code.
        response.set_content(fmt::format(R"({{"error":"{}"}})", refusalCode_), "application/json");
        return;
    }
    if (request.get_header_value("Authorization") != std::string("Bearer ") + accessToken) {
        response.status = 401;
        response.set_content(R"({"error":"invalid_token"})", "application/json");
        return;
    }
    // Refused requests return earlier and use up no number, so the first session granted after a
    // refusal follows directly on the last one granted.
    ++issued_;
    response.set_header("Set-Cookie",
                        fmt::format("Veltra-RULES=session-{}; Path=/KXAuth; HttpOnly", issued_));
    response.set_content("{}", "application/json");
}

bool PortalModule::hasValidSession(const Request& request) const {
    const auto cookies = request.get_header_value("Cookie");
    std::lock_guard lock(mutex_);
    // Several sessions may be valid at the same time, so each number in the range is tried. After
    // expireSessions() the range is empty and the answer is false whatever the cookie says.
    for (int id = validFrom_; id <= issued_; ++id) {
        if (cookies.find(fmt::format("Veltra-RULES=session-{}", id)) != std::string::npos)
            return true;
    }
    return false;
}

void PortalModule::servePortal(const Request& request, Response& response) {
    // "/KXAuth/portal/app.js" becomes "app.js". The route only matches paths with this prefix, so
    // the position always lies within the path.
    const std::string name = request.path.substr(std::string(portalPrefix).size());
    // Comes before the choice of page, so an unknown page without a session gives 403 and not 404.
    // The mutex is released again on return, which lets the updateSession branch lock it.
    if (!hasValidSession(request)) {
        sessionExpired(response);
        return;
    }
    if (name == "index.html") {
        response.set_content(portalPage(), "text/html");
    } else if (name == "app.js") {
        response.set_content("window.appLoaded = true;", "application/javascript");
    } else if (name == "style.css") {
        response.set_content("body { margin: 0; }", "text/css");
    } else if (name == "logo.png") {
        response.set_content(pixel(), "image/png");
    } else if (name == "data.json") {
        // Gives the tests a cookie that is not the session's. Its path "/" is wider than the
        // session cookie's "/KXAuth".
        response.set_header("Set-Cookie", "tracking=1; Path=/");
        response.set_content(R"({"answer":42})", "application/json");
    } else if (name == "hop1") {
        response.status = 302;
        response.set_header("Location", "/KXAuth/portal/hop2");
    } else if (name == "hop2") {
        response.status = 302;
        response.set_header("Location", "/KXAuth/portal/landing.html");
    } else if (name == "landing.html") {
        response.set_content("<!doctype html><p id='landing'>landed</p>", "text/html");
    } else if (name == "updateSession") {
        std::lock_guard lock(mutex_);
        // Each request uses up one status. With {401} the first update gets 401 and "refused 401",
        // the second one "updated".
        if (!updateStatuses_.empty()) {
            response.status = updateStatuses_.front();
            updateStatuses_.erase(updateStatuses_.begin());
            response.set_content(fmt::format("refused {}", response.status), "text/plain");
        } else {
            response.set_content("updated", "text/plain");
        }
    } else if (name == "echo") {
        response.set_content(request.method + " " + request.get_header_value("User-Agent"),
                             "text/plain");
    } else {
        response.status = 404;
        response.set_content("no such page: " + name, "text/plain");
    }
}

// --- RecordedPageRequest

std::shared_ptr<RecordedPageRequest> RecordedPageRequest::make(URLRequest request) {
    auto recorded = std::make_shared<RecordedPageRequest>();
    // In two steps because the task needs a shared pointer to its recorder, which therefore has to
    // exist first.
    recorded->task_ = std::make_shared<WKURLSchemeTask>(std::move(request), recorded);
    return recorded;
}

void RecordedPageRequest::taskDidPerformRedirection(WKURLSchemeTask&, URLResponsePtr response,
                                                    URLRequest newRequest) {
    auto http = std::dynamic_pointer_cast<const HTTPURLResponse>(response);
    // Only the path is recorded, so expected events need not know the server's host and port. A
    // response that is not HTTP shows as 0, a missing address as "nil".
    events.push_back(fmt::format("redirect {} {}", http ? http->statusCode() : 0,
                                 newRequest.url() ? newRequest.url()->path() : "nil"));
    responses.push_back(std::move(response));
}

void RecordedPageRequest::taskDidReceiveResponse(WKURLSchemeTask&, URLResponsePtr response) {
    auto http = std::dynamic_pointer_cast<const HTTPURLResponse>(response);
    events.push_back(fmt::format("response {}", http ? http->statusCode() : 0));
    // Redirect responses go into the same list, so the final response is the last entry and not
    // the first.
    responses.push_back(std::move(response));
}

void RecordedPageRequest::taskDidReceiveData(WKURLSchemeTask&, Bytes data) {
    // One event per chunk, with the chunk's own size; the body joins the chunks.
    events.push_back(fmt::format("data {}", data.size()));
    body.append(data.begin(), data.end());
}

void RecordedPageRequest::taskDidFinish(WKURLSchemeTask&) {
    events.push_back("finish");
}

void RecordedPageRequest::taskDidFail(WKURLSchemeTask&, ErrorPtr failure) {
    // The code has to be read before the next line moves the error away.
    events.push_back(fmt::format("fail {}", failure->code()));
    error = std::move(failure);
}

// --- ProxyNotificationRecorder

ProxyNotificationRecorder::ProxyNotificationRecorder() {
    for (const char* name : {VKTWebViewProxy::sessionUnavailableNotification,
                             VKTWebViewProxy::cannotEstablishSessionNotification,
                             VKTWebViewProxy::unableToFetchResourceOfflineNotification,
                             VKTWebViewProxy::unableToLoadAJAXRequestNotification}) {
        // The tokens are kept for as long as the recorder exists, as the callback writes into it
        // through this.
        tokens_.push_back(NotificationCenter::defaultCenter()->addObserver(
            name, nullptr, [this](const Notification& notification) {
                // A notification may be posted from the session queue while the test reads the
                // list.
                std::lock_guard lock(mutex_);
                notifications_.push_back(notification);
            }));
    }
}

// Returns copies in the order of arrival, so a test can index them while further notifications
// come in.
std::vector<Notification> ProxyNotificationRecorder::posted(const std::string& name) const {
    std::lock_guard lock(mutex_);
    std::vector<Notification> found;
    std::copy_if(notifications_.begin(), notifications_.end(), std::back_inserter(found),
                 [&](const Notification& notification) { return notification.name == name; });
    return found;
}

// --- ProxyIntegrationTest

ProxyIntegrationTest::ProxyIntegrationTest() : sink(CapturingOSLogSink::install()) {
    // The routes have to be in place before anything is loaded from the server.
    server.install(portal);
    auto& settings = *VKTVeltra::shared();
    settings.setServerURL(URL::make(server.baseURL()));
    // Without a cache, repeated loads reach the server, which the request counts in the tests rely
    // on.
    settings.setHTTPCache(nullptr);
    VKTHTTPSessionAuthenticating::setDefaultAuthenticator(auth);
    VKTDiagnostics::shared()->setLevel(VKTDiagnosticLevel::verbose);
    (void)settings.userAgent();
    webView = VKTWebView::make(CGRectZero, WKWebViewConfiguration::make(), {});
    // This is the process's one proxy, so cookies and running requests of one test would be seen
    // by the next if the destructor did not clear them.
    proxy = VKTWebViewProxy::shared();
}

ProxyIntegrationTest::~ProxyIntegrationTest() {
    // Has to come first: a session request still held at the gate would keep its pages running,
    // and the wait below would use up its ten seconds.
    portal->gate().open();
    // Nothing may still be on its way to a request of this test.
    waitUntilProxyIsIdle();
    // The proxy outlives the test (it is the process's): so do its cookies, unless removed.
    proxy->httpSession()->configuration()->httpCookieStorage()->removeAllCookies();
    // Both storages are cleared, since tests put cookies into the process-wide one as well.
    HTTPCookieStorage::shared()->removeAllCookies();
    webView.reset();
    VKTHTTPSessionAuthenticating::setDefaultAuthenticator(nullptr);
    VKTDiagnostics::shared()->setLevel(VKTDiagnosticLevel::info);
    auto& settings = *VKTVeltra::shared();
    // Settings changed by a test but not listed here have to be reset by that test.
    settings.setServerURL(std::nullopt);
    settings.setAccessGroup(std::nullopt);
    settings.setPortal(std::nullopt);
    settings.setOrvaneUIMode(false);
    sink->uninstall();
}

std::shared_ptr<RecordedPageRequest> ProxyIntegrationTest::start(const std::string& pathOrURL,
                                                                 HTTPHeaderFields headers) {
    // A leading slash means a path on the test server; anything else is taken as a complete
    // address, which is how tests reach another host.
    const std::string address = pathOrURL.starts_with("/") ? url(pathOrURL) : pathOrURL;
    URLRequest request(URL::make(address));
    request.setAllHTTPHeaderFields(std::move(headers));
    auto recorded = RecordedPageRequest::make(std::move(request));
    // Returns without waiting for an answer. Tests that hold the session or stop a request depend
    // on this.
    proxy->start(webView, recorded->task());
    return recorded;
}

std::shared_ptr<RecordedPageRequest> ProxyIntegrationTest::load(const std::string& pathOrURL,
                                                                HTTPHeaderFields headers) {
    auto recorded = start(pathOrURL, std::move(headers));
    // Not fatal, because GoogleTest allows fatal checks only in functions that return void. After
    // a timeout the caller therefore gets an incomplete recording.
    EXPECT_TRUE(waitUntilCompleted(recorded)) << pathOrURL;
    return recorded;
}

bool ProxyIntegrationTest::waitUntilCompleted(const std::shared_ptr<RecordedPageRequest>& request) {
    // Runs the main queue while it waits instead of blocking it, so work queued there can go on.
    return pumpMainQueueUntil([&] { return request->completed(); }, std::chrono::seconds(10));
}

bool ProxyIntegrationTest::waitUntilProxyIsIdle() {
    // Separate from waiting for a request to complete: the proxy may still count a task whose last
    // event has been recorded.
    return pumpMainQueueUntil([&] { return proxy->runningTaskCount() == 0; },
                              std::chrono::seconds(10));
}

// Counts requests, not sessions granted, so refused ones are included.
std::size_t ProxyIntegrationTest::sessionRequestCount() const {
    return server.requests("GET", "/KXAuth/mobile").size();
}

bool ProxyIntegrationTest::logged(const std::string& wanted) const {
    return sink->waitForEntry([&](const OSLogEntry& entry) {
        // Log entries begin with a prefix that ends in ") ", and only the text behind its first
        // occurrence is compared. The wanted text may contain brackets itself, as the one about
        // the refused session does. An entry without such a prefix does not match.
        auto close = entry.message.find(") ");
        return close != std::string::npos && entry.message.substr(close + 2) == wanted;
    });
}

std::size_t ProxyIntegrationTest::loggedCount(const std::string& wanted) const {
    // Looks at the entries present now and does not wait, unlike logged(). It also accepts an
    // entry that equals the text without any prefix.
    const auto entries = sink->entries();
    return static_cast<std::size_t>(
        std::count_if(entries.begin(), entries.end(), [&](const OSLogEntry& entry) {
            auto close = entry.message.find(") ");
            return entry.message == wanted ||
                   (close != std::string::npos && entry.message.substr(close + 2) == wanted);
        }));
}

bool ProxyIntegrationTest::cookieStorageHasSession() const {
    auto storage = proxy->httpSession()->configuration()->httpCookieStorage();
    const auto cookies = storage->cookies();
    // Only the name is compared, so a session the server no longer accepts counts until its cookie
    // is removed.
    return std::any_of(cookies.begin(), cookies.end(),
                       [](const auto& cookie) { return cookie->name() == "Veltra-RULES"; });
}

// --- ProxyBrowserTest

bool ProxyBrowserTest::loadAndWait(const std::string& pathOrURL, std::chrono::seconds patience) {
    const auto target = pathOrURL.starts_with("http") ? pathOrURL : url(pathOrURL);
    // The leading "::" is needed: without it the name would refer to this method, which hides the
    // free function.
    return ::loadAndWait(*webView, URLRequest(URL::make(target)), *navigation, patience);
}

std::string ProxyBrowserTest::fetchInPage(const std::string& key, const std::string& path) {
    // The final 'sent' gives the script a plain string as its value, since fetchInto itself
    // returns nothing. Key and path stand in single quotes, so neither may contain one.
    evaluateText("fetchInto('" + key + "', '" + path + "'); 'sent'");
    // An earlier result under the same key would end the wait at once, so each fetch in a page
    // needs a key of its own.
    if (!waitForScript("window.results['" + key + "'] !== undefined"))
        return "<none>";
    return evaluateText("window.results['" + key + "']").value_or("<none>");
}

std::string ProxyBrowserTest::awaitInPage(const std::string& script,
                                          std::chrono::seconds patience) {
    // A new key for each call keeps a result left in the page from being taken for the present
    // one.
    static int next = 0;
    const std::string key = fmt::format("awaited{}", ++next);
    const std::string started =
        evaluateText(fmt::format("Promise.resolve().then(() => {}).then("
                                 "value => window['{}'] = String(value), error => window['{}'] = "
                                 "'error: ' + error.message);"
                                 " 'started'",
                                 script, key, key))
            .value_or("<none>");
    // A script that does not parse never yields 'started', so it is reported here at once instead
    // of after the full wait.
    if (started != "started")
        return "<not started: " + started + ">";
    if (!waitForScript(fmt::format("window['{}'] !== undefined", key), patience))
        return "<none>";
    return evaluateText(fmt::format("window['{}']", key)).value_or("<none>");
}

void ProxyBrowserTest::forgetBrowserSession() {
    // Removes the cookies on the client's side only; the server would still accept the old
    // session. The next portal page has to ask for a new one.
    proxy->httpSession()->configuration()->httpCookieStorage()->removeAllCookies();
}
