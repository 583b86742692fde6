// The page proxy and its HTTP handler against the loopback server's web application, with
// platform scheme tasks started on the shared proxy as a web view would start them.

#include <gtest/gtest.h>

#include "Platform/URLLoading/HTTPCookieStorage.h"
#include "Platform/URLLoading/URLError.h"
#include "Platform/URLLoading/URLSessionConfiguration.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "VeltraMobileSDK/Sources/WebView/HTTPResourceHandler.h"
#include "VeltraMobileSDK/Tests/WebView/ProxyTestSupport.h"

namespace {

using Events = std::vector<std::string>;

// Marks a request as coming from a page script. The tests add it where an error answer has to
// reach the caller as an ordinary response: the same missing page gives "response 404" with this
// header and "fail 404" without it.
const HTTPHeaderFields ajax{{"X-Requested-With", "XMLHttpRequest"}};

std::string header(const URLResponsePtr& response, const std::string& name) {
    auto http = std::dynamic_pointer_cast<const HTTPURLResponse>(response);
    return http ? http->value(name).value_or("<none>") : "<not http>";
}

HTTPCookiePtr cookie(const std::string& name, const std::string& domain) {
    return HTTPCookie::make({{HTTPCookiePropertyKey::name, name},
                             {HTTPCookiePropertyKey::value, std::string("1")},
                             {HTTPCookiePropertyKey::domain, domain},
                             {HTTPCookiePropertyKey::path, std::string("/")}});
}

// Compares names only, so a cookie of any domain, path or value counts. The list is kept in a
// local so that begin and end belong to the same container.
bool hasCookie(const HTTPCookieStorage& storage, const std::string& name) {
    const auto cookies = storage.cookies();
    return std::any_of(cookies.begin(), cookies.end(),
                       [&](const auto& cookie) { return cookie->name() == name; });
}

// Builds the event text that RecordedPageRequest writes for a body arriving in one piece, such as
// "data 7" for "updated". A body delivered in two chunks would record two data events and fail the
// comparison.
std::string dataOf(std::string_view body) {
    return "data " + std::to_string(body.size());
}

std::string failingURL(const ErrorPtr& error) {
    auto found = error->userInfo().find(NSURLErrorFailingURLErrorKey);
    if (found == error->userInfo().end())
        return "<none>";
    return std::any_cast<URL>(found->second).absoluteString();
}

// --- Serving pages

TEST_F(ProxyIntegrationTest, ServesAPortalPageAfterEstablishingTheSession) {
    auto page = load("/KXAuth/portal/index.html");
    // The whole event list is compared, so an additional chunk, a repeated response or a missing
    // finish fails the test as well.
    ASSERT_EQ(page->events, (Events{"response 200", dataOf(PortalModule::portalPage()), "finish"}));
    EXPECT_EQ(page->body, PortalModule::portalPage());
    EXPECT_EQ(header(page->responses.back(), "Content-Type"), "text/html");

    // Fatal, because front() below must not be called on an empty list.
    ASSERT_EQ(sessionRequestCount(), 1u);
    const auto session = server.requests("GET", "/KXAuth/mobile").front();
    // No access group or portal is set in this test, so the session request carries no query.
    EXPECT_EQ(session.query, "");
    EXPECT_EQ(session.header("Authorization"), "Bearer valid-token");

    const auto served = server.requests("GET", "/KXAuth/portal/index.html");
    ASSERT_EQ(served.size(), 1u);
    // The bearer token goes to the session request only. The page request is let in by the session
    // cookie, checked below.
    EXPECT_EQ(served[0].header("Authorization"), "");
    EXPECT_EQ(served[0].header("User-Agent"),
              VKTVeltra::shared()->userAgent() + HTTPResourceHandler::userAgentSuffix);
    EXPECT_NE(served[0].header("Cookie").find("Veltra-RULES=session-1"), std::string::npos);

    // The session is kept: the next request goes at once.
    EXPECT_EQ(load("/KXAuth/portal/app.js")->events.back(), "finish");
    EXPECT_EQ(sessionRequestCount(), 1u);
    EXPECT_TRUE(waitUntilProxyIsIdle());

    // Platform mode: the page's cookies live in the proxy's session only.
    EXPECT_TRUE(cookieStorageHasSession());
    // The same cookie name is looked up in both storages: it must be found in the proxy session's
    // and be absent from the process-wide one.
    EXPECT_FALSE(hasCookie(*HTTPCookieStorage::shared(), "Veltra-RULES"));
    EXPECT_NE(proxy->httpSession()->configuration()->httpCookieStorage(),
              HTTPCookieStorage::shared());
}

TEST_F(ProxyIntegrationTest, ExtendsThePagesUserAgentAndDropsActionMarkers) {
    // Only the marker parameter may vanish from the query; "a=1" has to survive. The header name
    // is given in lower case on purpose of the check: it must still be found as the User-Agent and
    // extended, not joined by a second one.
    auto page = load("/KXAuth/portal/echo?a=1&__vlxa-action__open=x",
                     {{"user-agent", "Page/1 WKWebView/42"}});
    // The echo page answers with the method, a space and the User-Agent it received, so the body
    // shows what really went out.
    EXPECT_EQ(page->body, "GET Page/1 WKWebView/42 VeltraWebViewProxy/42");
    const auto echoed = server.requests("GET", "/KXAuth/portal/echo");
    ASSERT_EQ(echoed.size(), 1u);
    EXPECT_EQ(echoed[0].query, "a=1");
}

TEST_F(ProxyIntegrationTest, ReplaysARedirectChainAsTwoRedirections) {
    auto page = load("/KXAuth/portal/hop1");
    // Each redirect event names the path of the new request, not of the one answered: hop1 yields
    // the event for hop2, and hop2 the one for landing.html.
    ASSERT_EQ(
        page->events,
        (Events{"redirect 302 /KXAuth/portal/hop2", "redirect 302 /KXAuth/portal/landing.html",
                "response 200", dataOf("<!doctype html><p id='landing'>landed</p>"), "finish"}));
    // The final response has to carry the address reached at the end, not the one the page asked
    // for.
    EXPECT_EQ(page->responses.back()->url()->path(), "/KXAuth/portal/landing.html");
    // The redirect responses are normalised like any other.
    EXPECT_EQ(std::dynamic_pointer_cast<const HTTPURLResponse>(page->responses[0])->httpVersion(),
              "HTTP/1.1");
}

TEST_F(ProxyIntegrationTest, DeliversErrorAnswersToScriptsButFailsOtherRequests) {
    // The same path is loaded twice and only the script header differs, so the different outcomes
    // below come from that header.
    auto script = load("/KXAuth/portal/missing", ajax);
    ASSERT_EQ(script->events, (Events{"response 404", dataOf("no such page: missing"), "finish"}));
    EXPECT_EQ(script->body, "no such page: missing");
    // The portal module sets no Cache-Control on its 404, so the value seen here was added on the
    // way to the page.
    EXPECT_EQ(header(script->responses.back(), "Cache-Control"),
              "no-cache, no-store, must-revalidate");

    auto document = load("/KXAuth/portal/missing");
    EXPECT_EQ(document->events, Events{"fail 404"});
    // Fatal, since the following lines dereference the error.
    ASSERT_TRUE(document->error);
    EXPECT_EQ(document->error->domain(), VKTHTTPError::errorDomain);
    EXPECT_NE(std::dynamic_pointer_cast<const VKTHTTPError>(document->error), nullptr);
    EXPECT_EQ(failingURL(document->error), url("/KXAuth/portal/missing"));
    EXPECT_TRUE(waitUntilProxyIsIdle());
    // An error answer is still an answer: the script's 404 must not be announced as a request that
    // could not be loaded.
    EXPECT_EQ(notifications.count(VKTWebViewProxy::unableToLoadAJAXRequestNotification), 0u);
}

TEST_F(ProxyIntegrationTest, KeepsSetCookieFromThePageAndStoresItInTheProxySession) {
    auto data = load("/KXAuth/portal/data.json");
    // One response, one data chunk and the finish; the fatal check also guards the back() calls
    // below.
    ASSERT_EQ(data->events.size(), 3u);
    // The server sends "tracking=1; Path=/" with this page. The header must be gone from the
    // response, while the cookie turns up in the proxy session's storage.
    EXPECT_EQ(header(data->responses.back(), "Set-Cookie"), "<none>");
    EXPECT_EQ(
        std::dynamic_pointer_cast<const HTTPURLResponse>(data->responses.back())->httpVersion(),
        "HTTP/1.1");
    EXPECT_TRUE(hasCookie(*proxy->httpSession()->configuration()->httpCookieStorage(), "tracking"));
    EXPECT_FALSE(hasCookie(*HTTPCookieStorage::shared(), "tracking"));
}

TEST_F(ProxyIntegrationTest, APageRequestWhoseMethodIsNotATokenFailsWithoutGoingOut) {
    // Built by hand because start() offers no way to choose the method. The space in "GET /x" is
    // what makes it an invalid HTTP token.
    URLRequest request(URL::make(url("/KXAuth/portal/echo")));
    request.setHTTPMethod("GET /x");
    auto page = RecordedPageRequest::make(std::move(request));
    proxy->start(webView, page->task());
    ASSERT_TRUE(waitUntilCompleted(page));
    ASSERT_EQ(page->events.size(), 1u);
    // Only the kind of event is fixed here; the error code is left open.
    EXPECT_TRUE(page->events[0].starts_with("fail")) << page->events[0];
    EXPECT_TRUE(waitUntilProxyIsIdle());
    // Zero covers the session request too: the method has to be rejected before a session is asked
    // for.
    EXPECT_EQ(server.requestCount(), 0u);
}

// The page's cookies are those of the web view's jar, which holds the stored ones too: one value
// of each reaches the server, not one from each store. The browser session is the handler's.
TEST_F(ProxyIntegrationTest, ThePagesCookiesComeFromTheJarAndTheSessionCookieFromTheHandler) {
    // Answers with the Cookie header it received, so that the page's body is exactly what the
    // server saw.
    server.on("GET", "/KXAuth/portal/cookies",
              [](const LocalServer::Request& request, LocalServer::Response& response) {
                  response.set_content(request.get_header_value("Cookie"), "text/plain");
              });
    load("/KXAuth/portal/data.json");  // stores "tracking=1" (path /) beside the session
    // Three cases in one header: "theme" is known to the page only and passes,
    // "Veltra-RULES=forged" gives way to the session's value, and "tracking=2" wins over the
    // stored "tracking=1". Each name may appear once in the result.
    auto page =
        load("/KXAuth/portal/cookies", {{"Cookie", "theme=dark; Veltra-RULES=forged; tracking=2"}});
    // The page's may not stand in for the session.
    EXPECT_EQ(page->body, "Veltra-RULES=session-1; theme=dark; tracking=2");
}

TEST_F(ProxyIntegrationTest, AFailedRestorationAnnouncesTheLossOnce) {
    VKTVeltra::shared()->setOrvaneUIMode(true);
    load("/KXAuth/portal/index.html");
    // The first 401 sets off the restoration, which makes the second session request. The repeated
    // update then meets the second 401, and that one is final. As the load has no script header,
    // it ends as a failure.
    portal->scriptUpdateSession({401, 401});
    auto update = load("/KXAuth/portal/updateSession");
    EXPECT_EQ(update->events.back(), "fail 401");
    EXPECT_TRUE(waitUntilProxyIsIdle());
    // Restored once, refused again: no second restoration, one announcement.
    EXPECT_EQ(sessionRequestCount(), 2u);
    EXPECT_EQ(server.requests("GET", "/KXAuth/portal/updateSession").size(), 2u);
    EXPECT_EQ(notifications.count(VKTWebViewProxy::sessionUnavailableNotification), 1u);
}

// --- The browser session

TEST_F(ProxyIntegrationTest, EarlyRequestsWaitForOneSessionRequest) {
    VKTVeltra::shared()->setAccessGroup("group one");
    VKTVeltra::shared()->setPortal("main");
    // Has to come before the first start(), or the session request could pass before the other
    // pages have joined the wait.
    portal->holdSessions();
    std::vector<std::shared_ptr<RecordedPageRequest>> pages;
    for (const char* path :
         {"/KXAuth/portal/index.html", "/KXAuth/portal/app.js", "/KXAuth/portal/style.css"})
        pages.push_back(start(path));
    // Pages have been started by now, but only one session request may stand at the gate.
    ASSERT_TRUE(pumpMainQueueUntil([&] { return portal->gate().waiting() == 1; }));
    // Nothing else went out while the session is being made.
    EXPECT_EQ(server.requestCount(), 1u);
    portal->gate().release();
    for (const auto& page : pages) {
        ASSERT_TRUE(waitUntilCompleted(page));
        EXPECT_EQ(page->events.front(), "response 200");
    }
    ASSERT_EQ(sessionRequestCount(), 1u);
    // The space in "group one" must arrive percent-encoded, and the access group stands before the
    // portal.
    EXPECT_EQ(server.requests("GET", "/KXAuth/mobile")[0].query,
              "accessGroup=group%20one&portal=main");
    // One session request and three pages.
    EXPECT_EQ(server.requestCount(), 4u);
}

// A status with which the server refuses the session, and how often the refusal must then be
// announced. Both statuses fail the waiting pages; only the 403 is announced.
struct RefusalCase {
    int status;
    std::size_t notifications;
};

// Found by GoogleTest through the argument's type, so that a failing case is shown by its status
// instead of its raw bytes.
void PrintTo(const RefusalCase& example, std::ostream* out) {
    *out << example.status;
}

class ProxyRefusedSessionIntegrationTest : public ProxyIntegrationTest,
                                           public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ProxyRefusedSessionIntegrationTest, FailsTheWaitingRequestsAndDeletesAllCookies) {
    const auto [status, posted] = GetParam();
    portal->holdSessions();
    // The header name is spelt in odd case here, while the log line expected below has
    // "X-Mobile-Authorization-Error": the name has to be normalised before it is logged.
    portal->refuseSessions(status, "mobile_auth_service_disabled",
                           {{"x-MOBILE-authorization-error", "disabled"}});
    // One cookie is planted in each storage, because a refused session must empty both of them.
    HTTPCookieStorage::shared()->setCookie(cookie("shared", "127.0.0.1"));
    proxy->httpSession()->configuration()->httpCookieStorage()->setCookie(
        cookie("page", "127.0.0.1"));
    std::vector<std::shared_ptr<RecordedPageRequest>> pages;
    for (const char* path :
         {"/KXAuth/portal/index.html", "/KXAuth/portal/app.js", "/KXAuth/portal/logo.png"})
        pages.push_back(start(path));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return portal->gate().waiting() == 1; }));
    portal->gate().release();
    for (const auto& page : pages) {
        ASSERT_TRUE(waitUntilCompleted(page));
        // Every waiting page fails with the status of the session request, although none of them
        // was sent.
        EXPECT_EQ(page->events, Events{"fail " + std::to_string(status)});
        // The error has to name the page's own address, not that of the session request.
        EXPECT_EQ(failingURL(page->error), page->task()->request().url()->absoluteString());
    }
    EXPECT_TRUE(waitUntilProxyIsIdle());
    EXPECT_EQ(sessionRequestCount(), 1u);
    // The refused session request is the only one to reach the server: no retry and no page.
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_FALSE(hasCookie(*HTTPCookieStorage::shared(), "shared"));
    EXPECT_FALSE(hasCookie(*proxy->httpSession()->configuration()->httpCookieStorage(), "page"));
    EXPECT_TRUE(
        logged("Cannot establish browser session, error code: "
               "(\"X-Mobile-Authorization-Error\", \"disabled\")"));
    // The refusal is announced after the log line, from the session queue: wait for it.
    EXPECT_TRUE(pumpMainQueueUntil([&] {
        // With an expected count of 0 this is true at once, so nothing is waited for. The drain
        // below then lets a superfluous notification arrive before the exact count is taken.
        return notifications.count(VKTWebViewProxy::cannotEstablishSessionNotification) >= posted;
    }));
    drainMainQueue();
    const auto refusals = notifications.posted(VKTWebViewProxy::cannotEstablishSessionNotification);
    ASSERT_EQ(refusals.size(), posted);
    // Only the 403 case gets here, which is why the code below is a literal and not the status
    // parameter.
    if (posted) {
        auto error = std::any_cast<ErrorPtr>(refusals[0].userInfo.at(NSUnderlyingErrorKey));
        EXPECT_EQ(error->code(), 403);
        EXPECT_TRUE(VKTHTTPError::isMobileAccessDisabledError(*error));
    }
    EXPECT_EQ(notifications.count(VKTWebViewProxy::sessionUnavailableNotification), 0u);
}

// The status becomes the test name's suffix, so each status can appear in the list only once.
INSTANTIATE_TEST_SUITE_P(Statuses, ProxyRefusedSessionIntegrationTest,
                         ::testing::Values(RefusalCase{403, 1}, RefusalCase{500, 0}),
                         [](const auto& info) { return std::to_string(info.param.status); });

TEST_F(ProxyIntegrationTest, RequestsElsewhereOrWithTheirOwnTokenNeedNoSession) {
    // This path lies outside "/KXAuth/portal/", so no session cookie is checked for it. It answers
    // with the token it received, which shows that the page's own Authorization header was passed
    // on unchanged.
    server.on("GET", "/KXAuth/own-token", [](const auto& request, auto& response) {
        response.set_content(request.get_header_value("Authorization"), "text/plain");
    });
    // The same server on the same port, but under another host name than the one the application
    // is set up with.
    const std::string otherHost = "http://localhost:" + std::to_string(server.port());
    EXPECT_EQ(load(otherHost + "/open/page")->body, "open");
    EXPECT_EQ(load("/KXAuth/own-token", {{"Authorization", "Bearer page-token"}})->body,
              "Bearer page-token");
    EXPECT_EQ(sessionRequestCount(), 0u);
}

TEST_F(ProxyIntegrationTest, SkyrampModeNeverAsksForASessionAndSharesCookies) {
    auto& settings = *VKTVeltra::shared();
    // Clearing the server URL and giving the same address as runtime URL leaves only the mode to
    // make the difference.
    settings.setServerURL(std::nullopt);
    settings.setSkyrampMode(true);
    settings.setRuntimeURL(URL::make(server.baseURL()));
    server.on("GET", "/open/cookie", [](const auto&, auto& response) {
        response.set_header("Set-Cookie", "Skyramp-Test=1; Path=/");
        response.set_content("set", "text/plain");
    });
    EXPECT_EQ(load("/open/cookie")->body, "set");
    // Identity, not equal content: in this mode the proxy session works directly on the
    // process-wide storage, the opposite of what the portal page test expects.
    EXPECT_EQ(proxy->httpSession()->configuration()->httpCookieStorage(),
              HTTPCookieStorage::shared());
    EXPECT_TRUE(hasCookie(*HTTPCookieStorage::shared(), "Skyramp-Test"));
    // Without a session the server's pages answer "expired": the cookies go.
    EXPECT_EQ(load("/KXAuth/portal/index.html")->events, Events{"fail 403"});
    EXPECT_EQ(sessionRequestCount(), 0u);
    EXPECT_TRUE(waitUntilProxyIsIdle());
    EXPECT_FALSE(hasCookie(*HTTPCookieStorage::shared(), "Skyramp-Test"));
    // The fixture's destructor does not reset these two settings, so the test has to. No fatal
    // check stands before them, as that would leave the mode switched on for later tests.
    settings.setRuntimeURL(std::nullopt);
    settings.setSkyrampMode(false);
}

TEST_F(ProxyIntegrationTest, AnExpiredSessionFailsTheRequestAndIsAnnouncedOnce) {
    ASSERT_EQ(load("/KXAuth/portal/index.html")->events.back(), "finish");
    // From here on the server rejects the cookie that the proxy still holds, so the next page is
    // sent with it and answered with 403.
    portal->expireSessions();
    auto image = load("/KXAuth/portal/logo.png");
    EXPECT_EQ(image->events, Events{"fail 403"});
    EXPECT_TRUE(VKTHTTPError::isSessionExpiredError(*image->error));
    EXPECT_TRUE(logged("Browser requestor session has expired."));
    // The announcement may come after the request has failed, hence the wait instead of a direct
    // count.
    ASSERT_TRUE(pumpMainQueueUntil(
        [&] { return notifications.count(VKTWebViewProxy::sessionUnavailableNotification) == 1; }));
    // The rejected cookie has to be gone, or the next load would send it again instead of asking
    // for a new session.
    EXPECT_FALSE(cookieStorageHasSession());
    // The next request establishes a new session.
    EXPECT_EQ(load("/KXAuth/portal/logo.png")->events.front(), "response 200");
    EXPECT_EQ(sessionRequestCount(), 2u);
    // Counted again after the recovery: establishing the new session must not announce another
    // loss.
    EXPECT_EQ(notifications.count(VKTWebViewProxy::sessionUnavailableNotification), 1u);
}

// --- The session update of the native-UI mode

struct UpdateCase {
    // Also the suffix of the test name, so it has to be unique and made of letters and digits.
    const char* name;
    bool orvaneUIMode;
    // Refusals the server gives to updates, one per request in this order. Once they are used up,
    // it answers "updated".
    std::vector<int> statuses;
    // Refuses the restoration with 500; the first session has been made by then.
    bool restorationRefused;
    Events events;
    // Includes the session of the first page load, so 1 means that no restoration was tried and 2
    // that there was one.
    std::size_t sessionRequests;
    // Updates that reached the server: 2 when the request was repeated after a restoration.
    std::size_t updateRequests;
    std::size_t sessionLosses;
};

void PrintTo(const UpdateCase& example, std::ostream* out) {
    *out << example.name;
}

class ProxySessionUpdateIntegrationTest : public ProxyIntegrationTest,
                                          public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(ProxySessionUpdateIntegrationTest, AnswersTheUpdate) {
    const auto& example = GetParam();
    VKTVeltra::shared()->setOrvaneUIMode(example.orvaneUIMode);
    // Establishes the session first, so that any further session request can only come from the
    // update.
    ASSERT_EQ(load("/KXAuth/portal/index.html")->events.back(), "finish");
    portal->scriptUpdateSession(example.statuses);
    // Set after the first load on purpose of order: set earlier, it would refuse the initial
    // session and the update would never be reached.
    if (example.restorationRefused)
        portal->refuseSessions(500);
    auto update = load("/KXAuth/portal/updateSession", ajax);
    EXPECT_EQ(update->events, example.events);
    EXPECT_EQ(sessionRequestCount(), example.sessionRequests);
    EXPECT_EQ(server.requests("GET", "/KXAuth/portal/updateSession").size(),
              example.updateRequests);
    // The restoration has to be told apart from an ordinary session request by its query. The
    // condition also keeps the index 1 within the list.
    if (example.sessionRequests == 2) {
        EXPECT_EQ(server.requests("GET", "/KXAuth/mobile")[1].query, "reAuth=true");
    }
    EXPECT_TRUE(waitUntilProxyIsIdle());
    // Gives late notifications the chance to arrive, which matters most for the cases that expect
    // none.
    drainMainQueue();
    EXPECT_EQ(notifications.count(VKTWebViewProxy::sessionUnavailableNotification),
              example.sessionLosses);
}

// The data sizes follow from the server's texts: "updated" has 7 bytes and "refused 401" has 11.
// In "Restored" the single 401 is used up by the first update, so the repeated one succeeds.
// "Expired" shows that a 400 is not followed by a restoration but counts as a loss, and the last
// case that outside the native-UI mode a 401 is passed to the script untouched.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProxySessionUpdateIntegrationTest,
    ::testing::Values(
        // The refused update is sent again once the session is back, and its answer counts.
        UpdateCase{"Restored", true, {401}, false, {"response 200", "data 7", "finish"}, 2, 2, 0},
        UpdateCase{"RefusedAgain",
                   true,
                   {401, 401},
                   false,
                   {"response 401", "data 11", "finish"},
                   2,
                   2,
                   0},
        UpdateCase{"RestorationFails", true, {401}, true, {"fail 500"}, 2, 1, 1},
        UpdateCase{"Expired", true, {400}, false, {"fail 400"}, 1, 1, 1},
        UpdateCase{"OrdinaryOutsideNativeUI",
                   false,
                   {401},
                   false,
                   {"response 401", "data 11", "finish"},
                   1,
                   1,
                   0}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Stopping

TEST_F(ProxyIntegrationTest, AStoppedWaitingRequestIsCancelledAndNeverSent) {
    // Keeps both pages in the waiting state, where a stop has no network request of their own to
    // cancel.
    portal->holdSessions();
    auto stopped = start("/KXAuth/portal/index.html");
    auto kept = start("/KXAuth/portal/app.js");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return portal->gate().waiting() == 1; }));
    proxy->stop(webView, stopped->task());
    ASSERT_TRUE(waitUntilCompleted(stopped));
    // A cancellation carries the code 0, as does a failed connection, so the next line checks the
    // kind of error as well.
    EXPECT_EQ(stopped->events, Events{"fail 0"});
    EXPECT_TRUE(VKTHTTPError::isCancelledError(*stopped->error));
    portal->gate().release();
    // Stopping one page must not take the shared session request away from the other.
    ASSERT_TRUE(waitUntilCompleted(kept));
    EXPECT_EQ(kept->events.front(), "response 200");
    EXPECT_TRUE(waitUntilProxyIsIdle());
    EXPECT_TRUE(server.requests("GET", "/KXAuth/portal/index.html").empty());
}

TEST_F(ProxyIntegrationTest, SimultaneousRequestsForOneURLAreKeptApart) {
    portal->holdSessions();
    auto first = start("/KXAuth/portal/data.json");
    auto second = start("/KXAuth/portal/data.json");
    auto third = start("/KXAuth/portal/data.json");
    ASSERT_TRUE(pumpMainQueueUntil([&] { return portal->gate().waiting() == 1; }));
    // Requests that still wait for the session count as running.
    EXPECT_EQ(proxy->runningTaskCount(), 3u);
    // The stop reaches the first request's own task, not the latest one for the URL.
    proxy->stop(webView, first->task());
    ASSERT_TRUE(waitUntilCompleted(first));
    EXPECT_EQ(first->events, Events{"fail 0"});
    portal->gate().release();
    // If requests were told apart by URL alone, the stop could hit one of these or their answers
    // could be mixed up; both have to get the complete body.
    for (const auto& page : {second, third}) {
        ASSERT_TRUE(waitUntilCompleted(page));
        EXPECT_EQ(page->body, R"({"answer":42})");
    }
    EXPECT_TRUE(waitUntilProxyIsIdle());
    // Three were started and one was stopped before the session came, so two are sent.
    EXPECT_EQ(server.requests("GET", "/KXAuth/portal/data.json").size(), 2u);
}

// --- Failed script requests and the offline path

TEST_F(ProxyIntegrationTest, AnnouncesAScriptRequestThatFailedWithoutAnswer) {
    // Nothing listens on port 1 of loopback.
    const std::string closed = "http://localhost:1/open/x";
    // Two loads of the same dead address, with and without the script header. Both fail alike, but
    // only the script's failure is announced.
    auto failed = load(closed, ajax);
    EXPECT_EQ(failed->events, Events{"fail 0"});
    auto document = load(closed);
    EXPECT_EQ(document->events, Events{"fail 0"});
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        return notifications.count(VKTWebViewProxy::unableToLoadAJAXRequestNotification) == 1;
    }));
    const auto posted = notifications.posted(VKTWebViewProxy::unableToLoadAJAXRequestNotification);
    EXPECT_EQ(std::any_cast<std::shared_ptr<VKTWebView>>(posted[0].userInfo.at("webView")),
              webView);
    EXPECT_EQ(std::any_cast<ErrorPtr>(posted[0].userInfo.at("error"))->code(), 0);
    // The wait above ends with the first notification; draining the queue lets one for the
    // document show up before the final count.
    drainMainQueue();
    EXPECT_EQ(notifications.count(VKTWebViewProxy::unableToLoadAJAXRequestNotification), 1u);
}

TEST_F(ProxyIntegrationTest, AnnouncesRequestsOfTheApplicationThatReachTheServer) {
    const std::string otherHost = "http://localhost:" + std::to_string(server.port());
    ASSERT_EQ(load("/open/one")->body, "open");
    // Waiting here makes sure that posted[0] below belongs to "/open/one".
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        return notifications.count(VKTWebViewProxy::unableToFetchResourceOfflineNotification) == 1;
    }));
    // Of the next three loads only the last is announced. The one on another host and the one with
    // "RADOVEROdozid" in its path stay silent, so the count goes from 1 to 2.
    ASSERT_EQ(load(otherHost + "/open/two")->body, "open");
    ASSERT_EQ(load("/open/RADOVEROdozid/three")->body, "open");
    ASSERT_EQ(load("/open/four")->body, "open");
    ASSERT_TRUE(pumpMainQueueUntil([&] {
        return notifications.count(VKTWebViewProxy::unableToFetchResourceOfflineNotification) == 2;
    }));
    const auto posted =
        notifications.posted(VKTWebViewProxy::unableToFetchResourceOfflineNotification);
    EXPECT_EQ(posted[0].object, proxy.get());
    // The flag differs between the two notifications: false in the first, true in the second.
    EXPECT_FALSE(std::any_cast<bool>(posted[0].userInfo.at("nonZuviThreadLinkCalled")));
    EXPECT_TRUE(std::any_cast<bool>(posted[1].userInfo.at("nonZuviThreadLinkCalled")));
    EXPECT_EQ(std::any_cast<URL>(posted[1].userInfo.at(VKTWebViewProxy::NSURLErrorKey)),
              *URL::make(url("/open/four")));
    auto error = std::any_cast<ErrorPtr>(posted[0].userInfo.at(NSUnderlyingErrorKey));
    EXPECT_EQ(error->domain(), VKTHTTPError::errorDomain);
    // The underlying error says 404 although the server answered the request with "open" and
    // status 200.
    EXPECT_EQ(error->code(), 404);
}

}  // namespace
