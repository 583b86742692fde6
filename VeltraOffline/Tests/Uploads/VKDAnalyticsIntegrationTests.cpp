// The analytics configuration fetch, the sending of logbooks and its retries, and the client
// store's failure events against a local server playing the event logger.

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <atomic>
#include <fstream>
#include <future>

#include "LoopbackServer/DeviceLogServerModule.h"
#include "LoopbackServer/LocalServer.h"
#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/URLLoading/HTTPCookie.h"
#include "Platform/URLLoading/HTTPCookieStorage.h"
#include "TestSupport/PumpMainQueue.h"
#include "VeltraMobileSDK/Sources/Core/ProcessStateForTesting.h"
#include "VeltraMobileSDK/Sources/Core/VKTDiagnostics.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSessionAuthenticating.h"
#include "VeltraOffline/Sources/Synchronization/VKDSynchronizationStatus.h"
#include "VeltraOffline/Sources/Uploads/VKDAnalytics.h"
#include "VeltraOffline/Sources/Uploads/VKDAnalyticsConfiguration.h"
#include "VeltraOffline/Sources/Uploads/VKDAnalyticsLogbookSender.h"
#include "VeltraOffline/Sources/Uploads/VKDClientStoreAnalytics.h"
#include "VeltraOffline/Tests/ClientStore/ClientStoreServiceTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Settings = VKDAnalyticsConfiguration::LogbookSettings;

// The SDK's service URL for the server URL ".../kx".
constexpr const char* eventLoggerServicePath = "/kx/KXRestService";

// The mode is pasted in unescaped, so it must hold no quote or backslash. modeAnswer("NONE") gives
// {"TRVXClientStore": {"synchronizationErrorTypeFilteringMode": "NONE"}}.
std::string modeAnswer(const std::string& mode) {
    return R"({"TRVXClientStore": {"synchronizationErrorTypeFilteringMode": ")" + mode + R"("}})";
}

// Reads the bytes unchanged, so the text can be compared with an upload's body. A file that cannot
// be opened gives an empty string, not an error.
std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Counts the reads of the recent log lines.
class CountingLogsProvider final : public VKDClientStoreDiagnosticsLogsProvider {
  public:
    // The count rises before the call is passed on, so a read counts even if its completion comes
    // later.
    void getLastLogs(std::function<void(std::string)> completion) const override {
        ++reads;
        VKDClientStoreDiagnosticsLogsProvider::getLastLogs(std::move(completion));
    }
    // Mutable because getLastLogs is const, and atomic so that the count holds whichever thread
    // does the reading.
    mutable std::atomic<int> reads = 0;
};

// One analytics service connected to a local server. Work moves between the main queue, which has
// to be pumped, the analytics queue, which has to be drained, and the server, whose recorded
// uploads are what the tests check. A test prepares the server's answer, sets the analytics up,
// causes a failure or closes a logbook, and then waits for uploads.
class VKDAnalyticsIntegrationTest : public ClientStoreServiceTest {
  protected:
    VKDAnalyticsIntegrationTest() {
        server.install(logs);
        VKTVeltra::shared()->setServerURL(URL::make(server.url("/kx")));
        // Ties the filter to the client store's logbook name, so that the mode fetched with the
        // configuration decides which of its events are kept.
        analytics->setEventFilter(VKDClientStoreAnalytics::logbookName,
                                  VKDClientStoreAnalytics::clientStoreEventFilter);
    }
    // The analytics queue is drained first, while the server and its module still exist: members
    // are destroyed after this body. The server URL and the default authenticator are shared by
    // the whole process, so they are put back here.
    ~VKDAnalyticsIntegrationTest() override {
        drainAnalytics();
        VKTVeltra::shared()->setServerURL(std::nullopt);
        // The configuration read the operator from the default authentication session, which
        // made it: later tests of this executable find none, as a new process would.
        drainMainQueue();
        // The main queue was emptied just before, so blocks already waiting there ran while the
        // session still existed.
        resetDefaultAuthenticationSessionForTesting();
        VKTHTTPSessionAuthenticating::setDefaultAuthenticator(nullptr);
    }

    // The answer is stored first because the set-up asks for it. A failed assertion leaves this
    // helper, not the test, so a caller that depends on the set-up has to check for fatal failures
    // itself.
    void setUpAnalytics(const std::string& configuration, int status = 200) {
        logs->setConfigurationAnswer(configuration, status);
        bool done = false;
        analytics->setupAnalytics(nullptr, [&] { done = true; });
        ASSERT_TRUE(pumpMainQueueUntil([&] { return done; }));
    }
    // An empty synchronous block returns once the work queued before it is done. The second pass
    // covers work that this earlier work put on the queue in turn; a longer chain would need more
    // passes.
    void drainAnalytics() {
        for (int pass = 0; pass < 2; ++pass)
            analytics->analyticsQueue()->sync([] {});
    }
    // Waits for at least `count` uploads in total since the server was started, not for `count`
    // new ones. The result tells whether they came; the draining happens either way.
    bool waitForUploads(std::size_t count) {
        const bool arrived = pumpMainQueueUntil([&] { return logs->uploads().size() >= count; });
        // The sender's answer comes back to the analytics queue.
        pumpMainQueueUntil([&] {
            // The condition holds whenever it is checked, so this pump waits for nothing more; it
            // is there to run the drain.
            drainAnalytics();
            return true;
        });
        return arrived;
    }
    // One closed logbook, sent once to a server that refuses it: the retries run.
    void sendALogbookTheServerRefuses() {
        // The logbook is written straight into the service's folder, past its event handling, so
        // the set-up finds it as a closed logbook waiting to be sent.
        VKDAnalyticsLogbook logbook("TRVXClientStore", "", "", analytics->logbooksDirectory());
        logbook.append({{"qxClientErrorCode", "4"}});
        ASSERT_TRUE(logbook.close());
        // The refusal has to be in place before the set-up, because the set-up itself sends the
        // closed logbooks.
        logs->setUploadStatus(500);
        setUpAnalytics("{}");
        ASSERT_TRUE(waitForUploads(1));
        ASSERT_TRUE(analytics->hasTimer());
    }
    // The answer of a successful sending has come back: the files are gone, the retries stopped.
    bool sentAndStopped() {
        // Both conditions are polled, since the server records an upload before the client has
        // dealt with the answer.
        return pumpMainQueueUntil([&] { return closedFiles().empty() && !analytics->hasTimer(); });
    }
    // With the error code a missing folder gives an empty list instead of an exception. Names are
    // not filtered; open logbooks do not show up because they lie in the parent folder.
    std::vector<fs::path> closedFiles() const {
        std::vector<fs::path> files;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(analytics->logbooksDirectory(), error))
            files.push_back(entry.path());
        // Directory iteration has no fixed order, and the test of the request body needs one.
        std::sort(files.begin(), files.end());
        return files;
    }
    // A service whose runs the test ends through `driver`, reporting failures to `analytics`.
    void useScriptedDriverReportingTo(
        std::shared_ptr<VKDClientStoreDiagnosticsLogsProvider> provider) {
        // The driver and the service's parts share this one engine, but the service gets the
        // driver as its synchronization, so a run ends when the test reports a status.
        auto engine = std::make_shared<VKDDataSynchronization>(daoProvider, storage);
        driver = std::make_shared<ScriptedDriver>(engine, nullptr, storage);
        VKDClientStoreService::Parts parts;
        parts.dataSynchronization = engine;
        parts.synchronization = driver;
        parts.analytics = std::make_shared<VKDClientStoreAnalytics>(analytics, std::move(provider));
        service = makeService(std::move(parts));
        service->setConfiguration(configuration());
    }
    // Starts a run and fails it with `code`; the status its start receives.
    VKDClientStoreStatusPtr failRun(VKDClientStoreErrorCode code) {
        // The completion shares ownership of the promise, so an answer that comes after the wait
        // has given up still has a place to go. A promise takes one value, so the completion may
        // be called once.
        auto ended = std::make_shared<std::promise<VKDClientStoreStatusPtr>>();
        service->start([ended](VKDClientStoreStatusPtr status) { ended->set_value(status); });
        // The start is worked off before the failure is reported, so the report meets a run that
        // has begun.
        drainService();
        VKDSynchronizationInfo info;
        info.installationId = "qxInstallation";
        info.synchronizationId = "qxSynchronization";
        const auto error = std::make_shared<const VKDClientStoreError>(
            VKDClientStoreError::create("The run failed.", code));
        driver->report(std::make_shared<const VKDSynchronizationStatus>(
            VKDClientStoreStatus(true, VKDClientStoreEvent::failed, std::nullopt, std::nullopt,
                                 false, std::nullopt, error),
            info, true));
        auto future = ended->get_future();
        EXPECT_TRUE(
            pumpMainQueueUntil([&] { return future.wait_for(0s) == std::future_status::ready; }));
        // The failure event passes through the analytics queue; after this, callers can look at
        // its effects.
        drainAnalytics();
        // After a timeout the expectation above has failed already, and null is returned, because
        // get() would block for good. Callers therefore assert on the status before reading it.
        return future.wait_for(0s) == std::future_status::ready ? future.get() : nullptr;
    }

    std::shared_ptr<VKDAnalytics> analytics = VKDAnalytics::make();
    std::shared_ptr<DeviceLogServerModule> logs =
        std::make_shared<DeviceLogServerModule>(eventLoggerServicePath);
    LocalServer server;
};

}  // namespace

// An answer that parses as JSON replaces the stored settings even if it brings none, while an
// error or unreadable text leaves them alone: "[1]" ends with empty settings, "<html>busy</html>"
// with the stored "NONE".
TEST_F(VKDAnalyticsIntegrationTest, TheConfigurationComesFromTheServerOrStaysAsStored) {
    const Settings stored{{"TRVXClientStore", {{"synchronizationErrorTypeFilteringMode", "NONE"}}}};
    const Settings allFailures{
        {"TRVXClientStore", {{"synchronizationErrorTypeFilteringMode", "ALL_FAILURES"}}}};
    struct Case {
        const char* name;
        bool hasServiceURL;
        std::string answer;
        int status;
        // The endpoint depends on the service URL and not on the answer: the HTTP error case still
        // has one.
        bool hasEndpoint;
        Settings settings;
    };
    const Case cases[] = {
        {"no service URL", false, "", 200, false, stored},
        {"an HTTP error", true, modeAnswer("ALL_FAILURES"), 500, true, stored},
        {"an object of settings", true, modeAnswer("ALL_FAILURES"), 200, true, allFailures},
        {"an array", true, "[1]", 200, true, {}},
        {"a setting that is no text",
         true,
         R"({"TRVXClientStore": {"qxLimit": 3}})",
         200,
         true,
         {}},
        {"no JSON", true, "<html>busy</html>", 200, true, stored},
    };
    // Each case first constructs a configuration with `stored`, for the stored settings this
    // leaves behind. Without it a case would start from the result of the one before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        (void)VKDAnalyticsConfiguration(std::nullopt, std::nullopt, "", "", stored);
        VKTVeltra::shared()->setServerURL(c.hasServiceURL ? URL::make(server.url("/kx"))
                                                          : std::nullopt);
        logs->setConfigurationAnswer(c.answer, c.status);
        // The server counts over all cases, so each compares with the count at its own start.
        const auto requests = logs->configurationRequestCount();
        std::promise<std::shared_ptr<const VKDAnalyticsConfiguration>> fetched;
        VKDAnalyticsConfiguration::fetch(
            VKTHTTPSession::shared(), storage,
            [&](std::shared_ptr<const VKDAnalyticsConfiguration> configuration) {
                fetched.set_value(std::move(configuration));
            });
        auto future = fetched.get_future();
        ASSERT_TRUE(
            pumpMainQueueUntil([&] { return future.wait_for(0s) == std::future_status::ready; }));
        const auto configuration = future.get();
        // Without a service URL no request goes out, yet the completion still comes.
        EXPECT_EQ(logs->configurationRequestCount(), requests + (c.hasServiceURL ? 1 : 0));
        EXPECT_EQ(configuration->serverEndpointUrl().has_value(), c.hasEndpoint);
        if (c.hasEndpoint) {
            EXPECT_EQ(configuration->serverEndpointUrl()->absoluteString(),
                      server.url(eventLoggerServicePath) +
                          "/EventLogger/EventAlerts/qzEventLoggerService");
        }
        // What the completion receives and what is stored for the next start have to agree.
        EXPECT_EQ(configuration->logbookSpecific(), c.settings);
        EXPECT_EQ(VKDAnalyticsConfiguration::storedLogbookSettings(), c.settings);
        // Nobody signed in: no operator.
        EXPECT_EQ(configuration->userId(), "");
    }
}

TEST_F(VKDAnalyticsIntegrationTest, AFailedRunIsOneLogbookWithEveryKeyAndNoSecretOfTheRun) {
    const std::string bearer = "qxAccess.eyJhbGciOiJSUzI1NiJ9.qxSignature";
    const std::string cookie = "qxCookieValue-0123456789abcdef";
    // One of the lines below quotes the cookie's value without its name, so the form of that line
    // does not show that it holds a credential. The shared storage is given the same value.
    HTTPCookieStorage::shared()->setCookie(
        HTTPCookie::make({{HTTPCookiePropertyKey::name, std::string("Veltra-AAT")},
                          {HTTPCookiePropertyKey::value, cookie},
                          {HTTPCookiePropertyKey::domain, std::string("127.0.0.1")}}));
    for (const std::string& line :
         {"Sending request with Authorization: Bearer " + bearer,
          std::string("GET /token?grant_type=refresh_token&refresh_token=qxRefresh-secret-1"),
          std::string("Cookie: Veltra-AAT=") + cookie, "the session cookie is " + cookie,
          std::string(R"({"password":"qx-demo-password"})"), std::string("qxMarker line")})
        VKTDiagnostics::shared()->write(VKTDiagnosticLevel::debug, "qxTest", line, false);
    // The lines are written before the run fails, because the log is read when the failure is
    // reported.
    setUpAnalytics(modeAnswer("ALL_FAILURES"));
    useScriptedDriverReportingTo(std::make_shared<VKDClientStoreDiagnosticsLogsProvider>());

    const auto status = failRun(VKDClientStoreErrorCode::clientDatabaseFailure);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->event(), VKDClientStoreEvent::failed);
    ASSERT_TRUE(waitForUploads(1));
    const auto logbooks = logs->logbooks();
    ASSERT_EQ(logbooks.size(), 1u) << logs->uploads().front();
    EXPECT_EQ(logbooks[0].name, "TRVXClientStore");
    std::vector<std::string> keys;
    for (const auto& [key, value] : logbooks[0].data)
        keys.push_back(key);
    // The comparison is exact, so a key added to the event has to be added here. The order is by
    // byte value: "qxOSName" comes before "qxOperatorID" because 'S' sorts before 'p'.
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "qxApplicationName", "qxClientErrorCode", "qxClientErrorMessage",
                        "qxDeviceManufacturer", "qxDeviceModel", "qxEnd", "qxHybridClientVersion",
                        "qxInstallationId", "qxLog", "qxOSName", "qxOSVersion", "qxOperatorID",
                        "qxSynchronizationId", "qxSynchronizationTimestamp"}));
    EXPECT_EQ(logbooks[0].data.at("qxClientErrorCode"), "4");
    EXPECT_EQ(logbooks[0].data.at("qxInstallationId"), "qxInstallation");
    const auto& log = logbooks[0].data.at("qxLog");
    // Shows that the log really arrived; an empty one would pass the checks for absent credentials
    // below.
    EXPECT_NE(log.find("qxMarker line"), std::string::npos);
    for (const auto& secret :
         {bearer, cookie, std::string("qxRefresh-secret-1"), std::string("qx-demo-password")})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    // Sent: nothing waits any more.
    EXPECT_TRUE(sentAndStopped());
    const auto request = server.requests("POST", logs->uploadPath()).at(0);
    EXPECT_EQ(request.header("Content-Type"), "text/plain");
    // The JSON array travels as the value of a form field, percent-encoded: %5B is its opening
    // bracket.
    EXPECT_TRUE(request.body.starts_with("requestJSON=%5B"));
    // The storage is shared by the process, so the cookie would otherwise reach later tests.
    HTTPCookieStorage::shared()->removeAllCookies();
}

TEST_F(VKDAnalyticsIntegrationTest, TheModeDecidesWhetherLogsAreReadAndAnEventSent) {
    struct Case {
        const char* mode;
        VKDClientStoreErrorCode code;
        int logReads;
    };
    // A network failure under "ALL_BUT_NETWORK_FAILURES" reads the logs (the check has no code
    // yet) but is dropped when logged; "NONE" does not even read them.
    const Case cases[] = {{"ALL_BUT_NETWORK_FAILURES", VKDClientStoreErrorCode::networkFailure, 1},
                          {"NONE", VKDClientStoreErrorCode::clientDatabaseFailure, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        setUpAnalytics(modeAnswer(c.mode));
        // A new provider for each case, so its count starts at zero.
        auto provider = std::make_shared<CountingLogsProvider>();
        useScriptedDriverReportingTo(provider);
        const auto status = failRun(c.code);
        ASSERT_TRUE(status);
        EXPECT_EQ(status->event(), VKDClientStoreEvent::failed);
        EXPECT_EQ(provider->reads, c.logReads);
        // An event that must not come cannot be waited for, so both queues are emptied before its
        // absence is checked.
        EXPECT_TRUE(drainMainQueue());
        drainAnalytics();
        EXPECT_TRUE(logs->uploads().empty());
        EXPECT_TRUE(closedFiles().empty());
    }
}

TEST_F(VKDAnalyticsIntegrationTest, AFailingServerKeepsTheLogbooksAndIsTriedEveryFiveMinutes) {
    for (const char* code : {"4", "5"}) {
        VKDAnalyticsLogbook logbook("TRVXClientStore", "", "", analytics->logbooksDirectory());
        logbook.append({{"qxClientErrorCode", code}});
        // The two logbooks close at different milliseconds, so that the sorted list, and with it
        // the expected body, has the order in which they were written.
        clock().advance(1ms);
        ASSERT_TRUE(logbook.close());
    }
    const auto files = closedFiles();
    ASSERT_EQ(files.size(), 2u);
    // Read now, because the successful sending deletes the files. The body is the files' text
    // unchanged, joined by " , " inside brackets, so even the spaces count.
    const std::string expected = "[" + fileText(files[0]) + " , " + fileText(files[1]) + "]";
    // Before any set-up nothing can be sent.
    std::promise<bool> sent;
    // The future is waited for without pumping, so this refusal must not need the main queue.
    analytics->sendLogbooks([&](bool success) { sent.set_value(success); });
    EXPECT_FALSE(sent.get_future().get());

    // Each queued status answers one upload: 500 for the sending at set-up, 503 for the first
    // retry. The second retry finds none left and succeeds.
    logs->enqueueUploadStatus(500);
    logs->enqueueUploadStatus(503);
    setUpAnalytics("{}");
    ASSERT_TRUE(waitForUploads(1));
    EXPECT_EQ(logs->uploads().at(0), expected);
    EXPECT_EQ(closedFiles().size(), 2u);
    EXPECT_TRUE(analytics->hasTimer());

    // One second short of the interval nothing is sent; the next second makes 300 and brings the
    // first retry.
    clock().advance(299s);
    EXPECT_TRUE(drainMainQueue());
    EXPECT_EQ(logs->uploads().size(), 1u);
    clock().advance(1s);
    ASSERT_TRUE(waitForUploads(2));
    EXPECT_EQ(closedFiles().size(), 2u);
    // The timer repeats: the second retry comes 300 seconds after the first.
    clock().advance(300s);
    ASSERT_TRUE(waitForUploads(3));
    // The first success deletes them and stops the retries.
    EXPECT_TRUE(sentAndStopped());
    EXPECT_EQ(logs->logbooks().size(), 2u);
    // One more full interval shows that the timer is really gone: the count stays at three.
    clock().advance(300s);
    EXPECT_TRUE(drainMainQueue());
    EXPECT_EQ(logs->uploads().size(), 3u);
}

TEST_F(VKDAnalyticsIntegrationTest, TheBackgroundStopsTheRetriesAndTheForegroundSendsAtOnce) {
    ASSERT_NO_FATAL_FAILURE(sendALogbookTheServerRefuses());

    NotificationCenter::defaultCenter()->post(UIApplicationDidEnterBackgroundNotification);
    EXPECT_FALSE(analytics->hasTimer());
    // Two full retry intervals, in which a timer still running would have sent again.
    clock().advance(600s);
    EXPECT_TRUE(drainMainQueue());
    EXPECT_EQ(logs->uploads().size(), 1u);

    // The server has to accept again before the notification, since that sends without any move of
    // the clock.
    logs->setUploadStatus(200);
    NotificationCenter::defaultCenter()->post(UIApplicationWillEnterForegroundNotification);
    ASSERT_TRUE(waitForUploads(2));
    EXPECT_TRUE(sentAndStopped());
}

// Between the tests of one process: a retired service hears no later foreground or background,
// and the shared one is made again over the home of its next use.
TEST_F(VKDAnalyticsIntegrationTest, ARetiredServiceStopsItsRetriesAndHearsNoMoreNotifications) {
    ASSERT_NO_FATAL_FAILURE(sendALogbookTheServerRefuses());

    analytics->retireForTesting();
    EXPECT_FALSE(analytics->hasTimer());
    // From here the server would accept an upload, which would delete the file. The one file left
    // at the end therefore also shows that nothing was sent.
    logs->setUploadStatus(200);
    NotificationCenter::defaultCenter()->post(UIApplicationWillEnterForegroundNotification);
    drainAnalytics();
    // A service that heard it would be sending again, its retries started.
    EXPECT_FALSE(analytics->hasTimer());
    clock().advance(600s);
    EXPECT_TRUE(drainMainQueue());
    drainAnalytics();
    EXPECT_EQ(logs->uploads().size(), 1u);
    EXPECT_EQ(closedFiles().size(), 1u);

    const auto first = VKDAnalytics::shared();
    resetSharedAnalyticsForTesting();
    const auto second = VKDAnalytics::shared();
    // `first` keeps the old service alive, so the new one cannot lie at the same address and
    // compare equal by chance.
    EXPECT_NE(second, first);
    EXPECT_EQ(second, VKDAnalytics::shared());
    EXPECT_EQ(second->logbooksDirectory(), ApplicationHome::libraryDirectory() /
                                               VKDAnalytics::analyticsDirectoryName /
                                               VKDAnalytics::logbooksDirectoryName);
    // The next test's own.
    resetSharedAnalyticsForTesting();
}
