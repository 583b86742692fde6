// The URL-scheme proxy's bookkeeping and the page-request tasks, with handlers of the test's own
// and platform tasks that record their answers; nothing is loaded.

#include <gtest/gtest.h>

#include <thread>

#include "Platform/Foundation/OperationQueue.h"
#include "Platform/URLLoading/HTTPCookieStorage.h"
#include "Platform/URLLoading/URLError.h"
#include "Platform/URLLoading/URLSessionConfiguration.h"
#include "VeltraMobileSDK/Sources/Core/VKTDiagnostics.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "VeltraMobileSDK/Sources/WebView/HTTPResourceHandler.h"
#include "VeltraMobileSDK/Tests/WebView/ProxyTestSupport.h"

namespace {

constexpr const char* server = "https://server.example";

using Calls = std::vector<std::string>;

// Takes the requests whose URL contains its name; answers them (200, empty) unless told not to,
// and reports completion unless told not to. Every call goes into a log shared by all stubs.
class StubHandler : public VKTWebResourceHandler {
  public:
    StubHandler(std::string name, std::shared_ptr<Calls> log) : name_(std::move(name)), log_(log) {}

    bool canLoad(const std::shared_ptr<VKTWebView>&,
                 const std::shared_ptr<VKTWebResourceTask>& task) override {
        log_->push_back(name_ + " canLoad");
        return task->request().url()->absoluteString().find(name_) != std::string::npos;
    }
    void start(const std::shared_ptr<VKTWebView>&,
               const std::shared_ptr<VKTWebResourceTask>& task) override {
        log_->push_back(name_ + " start");
        started.push_back(task);
        if (reportsStart) {
            if (auto delegate = this->delegate())
                delegate->webResourceHandlerDidStartResourceTask(*this, task);
        }
        if (!answers)
            return;
        task->didReceiveResponse(
            HTTPURLResponse::make(*task->request().url(), 200, "HTTP/1.1", HTTPHeaderFields{}));
        task->didFinish();
        if (reportsCompletion)
            complete(task);
    }
    void stop(const std::shared_ptr<VKTWebView>&,
              const std::shared_ptr<VKTWebResourceTask>& task) override {
        log_->push_back(name_ + " stop");
        stopped.push_back(task);
    }
    void complete(const std::shared_ptr<VKTWebResourceTask>& task) {
        if (auto delegate = this->delegate())
            delegate->webResourceHandlerResourceTaskDidComplete(*this, task, nullptr);
    }

    bool answers = true;
    bool reportsCompletion = true;
    bool reportsStart = false;
    std::vector<std::shared_ptr<VKTWebResourceTask>> started;
    std::vector<std::shared_ptr<VKTWebResourceTask>> stopped;

  private:
    std::string name_;
    std::shared_ptr<Calls> log_;
};

class ProxyTest : public VeltraTest {
  protected:
    ProxyTest() : sink(CapturingOSLogSink::install()) {
        VKTVeltra::shared()->setServerURL(URL::make(server));
        VKTDiagnostics::shared()->setLevel(VKTDiagnosticLevel::debug);
        webView = VKTWebView::make(CGRectZero, WKWebViewConfiguration::make(), {});
    }
    ~ProxyTest() override {
        VKTDiagnostics::shared()->setLevel(VKTDiagnosticLevel::info);
        VKTVeltra::shared()->setServerURL(std::nullopt);
        sink->uninstall();
    }

    std::shared_ptr<StubHandler> stub(const std::string& name) {
        return std::make_shared<StubHandler>(name, log);
    }
    std::shared_ptr<RecordedPageRequest> start(const std::string& path) {
        auto request = RecordedPageRequest::make(URLRequest(URL::make(server + path)));
        proxy->start(webView, request->task());
        return request;
    }
    // Runs what the main queue holds now (notifications are posted from it).
    void drainMainQueue() {
        bool reached = false;
        DispatchQueue::main()->async([&] { reached = true; });
        pumpMainQueueUntil([&] { return reached; });
    }
    std::size_t nsLogCount(const std::string& text) const {
        const auto lines = sink->messages(OSLogEntry::Source::nsLog);
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), text));
    }

    std::shared_ptr<CapturingOSLogSink> sink;
    std::shared_ptr<Calls> log = std::make_shared<Calls>();
    std::shared_ptr<VKTWebViewProxy> proxy = VKTWebViewProxy::make();
    std::shared_ptr<VKTWebView> webView;
    ProxyNotificationRecorder notifications;
};

// --- The handler list

TEST_F(ProxyTest, AsksTheLastAddedHandlerFirstAndTheHTTPHandlerLast) {
    ASSERT_EQ(proxy->resourceHandlers().size(), 1u);
    EXPECT_NE(std::dynamic_pointer_cast<HTTPResourceHandler>(proxy->resourceHandlers()[0]),
              nullptr);
    auto offline = stub("offline");
    auto attachments = stub("attachments");
    proxy->addResourceHandler(offline);
    proxy->addResourceHandler(attachments);
    ASSERT_EQ(proxy->resourceHandlers().size(), 3u);
    EXPECT_EQ(proxy->resourceHandlers()[0], attachments);
    EXPECT_EQ(proxy->resourceHandlers()[1], offline);
    EXPECT_NE(std::dynamic_pointer_cast<HTTPResourceHandler>(proxy->resourceHandlers()[2]),
              nullptr);
    EXPECT_EQ(offline->delegate(), proxy);

    start("/offline/attachments/1");
    EXPECT_EQ(*log, (Calls{"attachments canLoad", "attachments start"}));
    log->clear();
    start("/offline/page.html");
    EXPECT_EQ(*log, (Calls{"attachments canLoad", "offline canLoad", "offline start"}));
    EXPECT_EQ(proxy->runningTaskCount(), 0u);
}

TEST_F(ProxyTest, AddsDuplicatesAndRemovesOnlyTheFirstOccurrence) {
    auto handler = stub("a");
    auto absent = stub("b");
    proxy->addResourceHandler(handler);
    proxy->addResourceHandler(handler);
    EXPECT_EQ(proxy->resourceHandlers().size(), 3u);
    proxy->removeResourceHandler(handler);
    ASSERT_EQ(proxy->resourceHandlers().size(), 2u);
    EXPECT_EQ(proxy->resourceHandlers()[0], handler);
    proxy->removeResourceHandler(absent);
    EXPECT_EQ(proxy->resourceHandlers().size(), 2u);
    proxy->removeResourceHandler(handler);
    EXPECT_EQ(proxy->resourceHandlers().size(), 1u);
    // The delegate stays as it was.
    EXPECT_EQ(handler->delegate(), proxy);
}

// --- Tasks

TEST_F(ProxyTest, HandlersSeeRequestsWithoutActionMarkers) {
    auto handler = stub("app");
    proxy->addResourceHandler(handler);
    URLRequest request(URL::make(std::string(server) + "/app/page?x=1&__vlxa-action__open=%7B%7D"));
    request.setMainDocumentURL(URL::make(std::string(server) + "/app/?__vlxa-action__a=b#top"));
    auto recorded = RecordedPageRequest::make(request);
    proxy->start(webView, recorded->task());
    ASSERT_EQ(handler->started.size(), 1u);
    const auto& seen = handler->started[0]->request();
    EXPECT_EQ(seen.url()->absoluteString(), std::string(server) + "/app/page?x=1");
    EXPECT_EQ(seen.mainDocumentURL()->absoluteString(), std::string(server) + "/app/#top");
    EXPECT_EQ(handler->started[0]->underlyingTask()->request(), request);
    EXPECT_EQ(handler->started[0]->webView(), webView);
}

TEST_F(ProxyTest, RoutesStopsByTaskEvenForOneURL) {
    auto handler = stub("same");
    handler->answers = false;
    proxy->addResourceHandler(handler);
    auto first = start("/same.json");
    auto second = start("/same.json");
    ASSERT_EQ(handler->started.size(), 2u);
    EXPECT_EQ(proxy->runningTaskCount(), 2u);

    proxy->stop(webView, first->task());
    ASSERT_EQ(handler->stopped.size(), 1u);
    EXPECT_EQ(handler->stopped[0], handler->started[0]);

    // The first completion leaves the second request's entry: it can still be stopped.
    handler->complete(handler->started[0]);
    EXPECT_EQ(proxy->runningTaskCount(), 1u);
    proxy->stop(webView, second->task());
    ASSERT_EQ(handler->stopped.size(), 2u);
    EXPECT_EQ(handler->stopped[1], handler->started[1]);

    // A stop for a task the proxy has forgotten goes nowhere.
    proxy->stop(webView, first->task());
    EXPECT_EQ(handler->stopped.size(), 2u);
}

TEST_F(ProxyTest, ForgetsAnsweredTasksOfAHandlerThatNeverReports) {
    auto handler = stub("silent");
    handler->reportsCompletion = false;
    proxy->addResourceHandler(handler);
    for (int i = 0; i < 5; ++i) {
        auto request = start("/silent/" + std::to_string(i));
        EXPECT_EQ(request->events, (std::vector<std::string>{"response 200", "finish"}));
    }
    EXPECT_EQ(proxy->runningTaskCount(), 1u);
}

TEST_F(ProxyTest, OnlyTheHTTPHandlersStartsCanAnnounceTheOfflinePath) {
    auto handler = stub("app");
    handler->reportsStart = true;
    proxy->addResourceHandler(handler);
    start("/app/page.html");
    drainMainQueue();
    EXPECT_EQ(notifications.count(VKTWebViewProxy::unableToFetchResourceOfflineNotification), 0u);
}

TEST_F(ProxyTest, ProgrammingErrorsStopTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto handler = stub("a");
    EXPECT_DEATH(std::thread([&] { proxy->addResourceHandler(handler); }).join(),
                 "Precondition failed: API called from a background thread");
    EXPECT_DEATH(std::thread([&] { proxy->removeResourceHandler(handler); }).join(),
                 "Precondition failed: API called from a background thread");
    EXPECT_DEATH(
        {
            auto plain = WKWebView::make();
            proxy->start(plain, RecordedPageRequest::make(URLRequest(URL::make(server)))->task());
        },
        "Required value was nil");
    EXPECT_DEATH(proxy->start(webView, RecordedPageRequest::make(URLRequest())->task()),
                 "Critical error: unable to get URL from offline task");
    EXPECT_DEATH(
        {
            proxy->removeResourceHandler(proxy->resourceHandlers().back());
            start("/page.html");
        },
        "Required value was nil");
}

// --- The session of the page traffic

TEST_F(ProxyTest, BuildsTheHTTPSessionOfThePageTraffic) {
    const auto& session = proxy->httpSession();
    EXPECT_EQ(proxy->httpSession(), session);
    const auto configuration = session->configuration();
    EXPECT_EQ(configuration->httpMaximumConnectionsPerHost(), 16);
    ASSERT_TRUE(configuration->httpCookieStorage());
    EXPECT_NE(configuration->httpCookieStorage(), HTTPCookieStorage::shared());
    EXPECT_EQ(session->delegate(), proxy);
    EXPECT_EQ(session->delegateQueue()->maxConcurrentOperationCount(), 1);
    EXPECT_EQ(session->delegateQueue()->underlyingQueue(), proxy->httpSessionQueue());
    EXPECT_EQ(proxy->httpSessionQueue()->label(), "com.veltra.VKTWebViewProxy.VKTHTTPSessionQueue");
    session->invalidateAndCancel();
}

TEST_F(ProxyTest, SkyrampModeSharesTheProcessCookies) {
    auto& settings = *VKTVeltra::shared();
    settings.setServerURL(std::nullopt);
    settings.setSkyrampMode(true);
    auto session = VKTWebViewProxy::make()->httpSession();
    EXPECT_EQ(session->configuration()->httpCookieStorage(), HTTPCookieStorage::shared());
    session->invalidateAndCancel();
    settings.setSkyrampMode(false);
}

TEST_F(ProxyTest, WebViewsRegisterTheSharedProxyForHTTPAndHTTPS) {
    const auto& configuration = webView->configuration();
    EXPECT_EQ(configuration->urlSchemeHandler("http"), VKTWebViewProxy::shared());
    EXPECT_EQ(configuration->urlSchemeHandler("https"), VKTWebViewProxy::shared());
    // Outside a registration the platform's own answer stands.
    EXPECT_TRUE(WKWebView::handlesURLScheme("https"));
    EXPECT_FALSE(WKWebView::handlesURLScheme("veltra"));
}

// --- Page-request tasks

struct NormalisationCase {
    int status;
    HTTPHeaderFields fields;
    HTTPHeaderFields expected;
};

void PrintTo(const NormalisationCase& example, std::ostream* out) {
    *out << example.status;
}

class ProxyResponseNormalisationTest : public ::testing::TestWithParam<NormalisationCase> {};

TEST_P(ProxyResponseNormalisationTest, RemovesCookiesAndForbidsCachingErrors) {
    const auto& example = GetParam();
    auto response = HTTPURLResponse::make(*URL::make("https://server.example/a"), example.status,
                                          "HTTP/2", example.fields);
    auto normalized =
        std::dynamic_pointer_cast<const HTTPURLResponse>(VKTWebResourceTask::normalized(response));
    ASSERT_TRUE(normalized);
    EXPECT_EQ(normalized->statusCode(), example.status);
    EXPECT_EQ(normalized->httpVersion(), "HTTP/1.1");
    EXPECT_EQ(normalized->url(), response->url());
    EXPECT_EQ(normalized->allHeaderFields(), example.expected);
}

const char* const noStore = "no-cache, no-store, must-revalidate";

INSTANTIATE_TEST_SUITE_P(
    Statuses, ProxyResponseNormalisationTest,
    ::testing::Values(
        NormalisationCase{
            200,
            {{"Set-Cookie", "a=1"}, {"Cache-Control", "max-age=60"}, {"Content-Type", "text/html"}},
            {{"Cache-Control", "max-age=60"}, {"Content-Type", "text/html"}}},
        NormalisationCase{399, {{"set-cookie", "a=1"}}, {}},
        NormalisationCase{400, {}, {{"Cache-Control", noStore}}},
        NormalisationCase{404,
                          {{"Set-Cookie", "a=1"}, {"Cache-Control", "max-age=60"}},
                          {{"Cache-Control", noStore}}},
        NormalisationCase{
            503, {{"Retry-After", "5"}}, {{"Retry-After", "5"}, {"Cache-Control", noStore}}}),
    [](const auto& info) { return std::to_string(info.param.status); });

TEST_F(ProxyTest, ResponsesOtherThanHTTPPassUnchanged) {
    auto plain =
        std::make_shared<const URLResponse>(URL::make("data:,x"), "text/plain", 1, std::nullopt);
    EXPECT_EQ(VKTWebResourceTask::normalized(plain), plain);
}

TEST_F(ProxyTest, AnotherStatusKeepsEveryHeaderField) {
    auto response =
        HTTPURLResponse::make(*URL::make("https://server.example/a"), 401, "HTTP/2",
                              HTTPHeaderFields{{"Set-Cookie", "a=1"}, {"X-Kept", "yes"}});
    auto changed = std::dynamic_pointer_cast<const HTTPURLResponse>(
        VKTWebResourceTask::withStatusCode(response, 200));
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->statusCode(), 200);
    EXPECT_EQ(changed->httpVersion(), "HTTP/1.1");
    EXPECT_EQ(changed->allHeaderFields(), response->allHeaderFields());
}

TEST_F(ProxyTest, TasksNormaliseWhatThePageReceives) {
    auto handler = stub("page");
    handler->answers = false;
    proxy->addResourceHandler(handler);
    auto page = start("/page");
    auto task = handler->started.at(0);
    const URL url = *task->request().url();
    task->didPerformRedirection(
        HTTPURLResponse::make(url, 302, "HTTP/2",
                              HTTPHeaderFields{{"Set-Cookie", "a=1"}, {"Location", "/b"}}),
        URLRequest(URL::make(std::string(server) + "/b")));
    task->didReceiveResponse(
        HTTPURLResponse::make(url, 404, "HTTP/2", HTTPHeaderFields{{"Set-Cookie", "a=1"}}));
    task->didReceiveData({'x'});
    task->didFinish();
    EXPECT_EQ(page->events,
              (std::vector<std::string>{"redirect 302 /b", "response 404", "data 1", "finish"}));
    auto redirect = std::dynamic_pointer_cast<const HTTPURLResponse>(page->responses[0]);
    EXPECT_EQ(redirect->allHeaderFields(), (HTTPHeaderFields{{"Location", "/b"}}));
    auto answer = std::dynamic_pointer_cast<const HTTPURLResponse>(page->responses[1]);
    EXPECT_EQ(answer->allHeaderFields(), (HTTPHeaderFields{{"Cache-Control", noStore}}));
    EXPECT_EQ(answer->httpVersion(), "HTTP/1.1");
}

TEST_F(ProxyTest, LateAnswersAreLoggedAndIgnored) {
    auto handler = stub("page");
    proxy->addResourceHandler(handler);
    auto page = start("/page");
    auto task = handler->started.at(0);
    ASSERT_TRUE(page->completed());
    task->didReceiveData({'x'});
    task->didFinish();
    task->didFailWithError(makeError("test", 1, "late"));
    EXPECT_EQ(page->events, (std::vector<std::string>{"response 200", "finish"}));
    EXPECT_EQ(nsLogCount("This task has already completed"), 3u);
}

TEST_F(ProxyTest, RecognisesRequestsOfTheConnectedApplication) {
    auto handler = stub("example");
    handler->answers = false;
    proxy->addResourceHandler(handler);
    const std::vector<std::pair<std::string, bool>> cases = {
        {"https://server.example/app/page.html", true},
        {"https://SERVER.example/app/data?x=1", true},
        {"https://other.example/app/page.html", false},
        {"https://server.example/app/RADOVEROdozid/page.html", false},
        {"https://server.example/app/page?from=RADOVEROdozid", false},
        {"https://server.example/app/page?from=%52ADOVEROdozid", false},
        {"https://server.example/app/%FF.html", false},
    };
    for (const auto& [address, expected] : cases) {
        auto request = RecordedPageRequest::make(URLRequest(URL::make(address)));
        proxy->start(webView, request->task());
        EXPECT_EQ(handler->started.back()->isZUVIThread(), expected) << address;
    }
    VKTWebResourceTask withoutURL(RecordedPageRequest::make(URLRequest())->task());
    EXPECT_FALSE(withoutURL.isZUVIThread());
}

TEST_F(ProxyTest, DescribesTasksByTheirLastPathComponent) {
    VKTWebResourceTask task(
        RecordedPageRequest::make(URLRequest(URL::make("https://server.example/app/page.html?x")))
            ->task());
    EXPECT_TRUE(task.description().starts_with("page.html <0x")) << task.description();
    VKTWebResourceTask withoutURL(RecordedPageRequest::make(URLRequest())->task());
    EXPECT_TRUE(withoutURL.description().starts_with("unknown <0x")) << withoutURL.description();
}

// --- Failed script requests

struct FailureCase {
    const char* name;
    HTTPHeaderFields headers;
    ErrorPtr error;
    bool webViewAlive;
    std::size_t posted;
    bool ignoredWarning;
};

void PrintTo(const FailureCase& example, std::ostream* out) {
    *out << example.name;
}

ErrorPtr httpError(int status, const char* failureCode) {
    return std::make_shared<VKTHTTPError>(
        VKTHTTPError::StatusCode{status},
        UserInfo{{VKTHTTPError::failureCodeKey, VKTHTTPError::FailureCode{failureCode}}});
}

class ProxyScriptFailureTest : public ProxyTest,
                               public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ProxyScriptFailureTest, AnnouncesOnlyUnexpectedFailuresOfScriptRequests) {
    const auto& example = GetParam();
    auto request = URLRequest(URL::make(std::string(server) + "/app/data.json"));
    request.setAllHTTPHeaderFields(example.headers);
    auto recorded = RecordedPageRequest::make(request);
    VKTWebResourceTask task(recorded->task());
    auto other = VKTWebView::make(CGRectZero, WKWebViewConfiguration::make(), {});
    task.setWebView(example.webViewAlive ? webView : other);
    other.reset();
    task.didFailWithError(example.error);
    EXPECT_EQ(recorded->events,
              std::vector<std::string>{"fail " + std::to_string(example.error->code())});
    drainMainQueue();
    const auto posted = notifications.posted(VKTWebViewProxy::unableToLoadAJAXRequestNotification);
    ASSERT_EQ(posted.size(), example.posted);
    if (example.posted) {
        EXPECT_EQ(posted[0].object, nullptr);
        EXPECT_EQ(std::any_cast<std::shared_ptr<VKTWebView>>(posted[0].userInfo.at("webView")),
                  webView);
        EXPECT_EQ(std::any_cast<ErrorPtr>(posted[0].userInfo.at("error")), example.error);
    }
    const auto warning = "Unexpected error detected for an AJAX call " +
                         errorDescription(*example.error) + ". Ignoring it.";
    if (example.ignoredWarning) {
        EXPECT_TRUE(sink->waitForEntry(
            [&](const OSLogEntry& entry) { return entry.message.ends_with(warning); }));
    }
}

const HTTPHeaderFields ajaxHeaders{{"x-requested-with", "XMLHttpRequest"}};

INSTANTIATE_TEST_SUITE_P(
    Cases, ProxyScriptFailureTest,
    ::testing::Values(
        FailureCase{"TimedOut", ajaxHeaders,
                    std::make_shared<VKTHTTPError>(VKTHTTPError::StatusCode::unknown,
                                                   std::make_shared<URLError>(URLError::timedOut)),
                    true, 1, false},
        FailureCase{"Cancelled", ajaxHeaders,
                    std::make_shared<VKTHTTPError>(VKTHTTPError::StatusCode::unknown,
                                                   std::make_shared<URLError>(URLError::cancelled)),
                    true, 0, true},
        FailureCase{"SessionExpired", ajaxHeaders, httpError(403, "invalid_request"), true, 0,
                    true},
        FailureCase{"MobileAccessDisabled", ajaxHeaders,
                    httpError(403, "mobile_auth_service_disabled"), true, 0, true},
        FailureCase{"InsufficientPermissions", ajaxHeaders,
                    httpError(403, "insufficient_permissions"), true, 0, true},
        FailureCase{
            "NotAScript", {{"X-Requested-With", "Fetch"}}, httpError(500, "x"), true, 0, false},
        FailureCase{"WebViewGone", ajaxHeaders, httpError(500, "x"), false, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
