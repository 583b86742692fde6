#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <future>
#include <string>
#include <vector>

#include "LoopbackServer/BoundedWait.h"
#include "LoopbackServer/DeviceLogServerModule.h"
#include "LoopbackServer/LocalServer.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/URLLoading/URLError.h"
#include "Platform/URLLoading/URLSessionConfiguration.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileClient/VeltraMobileClient/Login/LastKnownUser.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfiguration.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAConfigurationManager.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/DeviceLogs/DiagnosticsTransferAppPlugin.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/DeviceLogs/DiagnosticsTransferSender.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSession.h"
#include "VeltraMobileSDK/Sources/Core/VKTDiagnostics.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"

namespace {

using Sender = DiagnosticsTransferSender;

TEST(DeviceLogTransfer, TheOperatorIsOnePathSegment) {
    const URL service = *URL::make("http://127.0.0.1:9/kx/KXRestService");
    const struct {
        const char* operatorID;
        const char* path;
    } cases[] = {
        {"qxUser1", "/kx/KXRestService/EventLogger/v1/qzCheckMobileLogsRequest/qxUser1"},
        {"a/../b", "/kx/KXRestService/EventLogger/v1/qzCheckMobileLogsRequest/a%2F..%2Fb"},
        {"..", "/kx/KXRestService/EventLogger/v1/qzCheckMobileLogsRequest/%2E%2E"},
        {"x?y#z w", "/kx/KXRestService/EventLogger/v1/qzCheckMobileLogsRequest/x%3Fy%23z%20w"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.operatorID);
        const URL url = Sender::checkURL(service, testCase.operatorID);
        EXPECT_EQ(url.percentEncodedPath(), testCase.path);
        EXPECT_FALSE(url.query());
        EXPECT_EQ(url.lastPathComponent(), testCase.operatorID);
    }
}

TEST(DeviceLogTransfer, TheUploadKeepsTheNewestLinesWithinItsLimits) {
    std::vector<std::string> lines;
    for (std::size_t index = 0; index < Sender::maximumLogLines + 5; ++index)
        lines.push_back("line " + std::to_string(index));
    const auto text = Sender::boundedLogText(lines, {});
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n') + 1,
              static_cast<long>(Sender::maximumLogLines));
    EXPECT_EQ(text.substr(0, 7), "line 5\n");
    EXPECT_EQ(text.substr(text.size() - 10), "line 10004");

    const std::vector<std::string> long_lines(3, std::string(Sender::maximumLogBytes / 2, 'x'));
    EXPECT_EQ(Sender::boundedLogText(long_lines, {}).size(), Sender::maximumLogBytes / 2);
    EXPECT_EQ(Sender::boundedLogText({}, {}), "");
    EXPECT_EQ(Sender::boundedLogText({"a qxSecret b", "qxSecretqxSecret"}, {"qxSecret"}),
              "a <redacted> b\n<redacted><redacted>");
}

TEST(DeviceLogTransfer, TheQueryDecodesStrictly) {
    EXPECT_EQ(DiagnosticsTransferQuery::decode("{}").value(), DiagnosticsTransferQuery{});
    const auto query = DiagnosticsTransferQuery::decode(
        R"({"startTimestamp": 1000, "endTimestamp": 2000, "logLevel": "ERROR", "other": 1})");
    ASSERT_TRUE(query);
    EXPECT_EQ(query.value().startTimestamp, 1000);
    EXPECT_EQ(query.value().logLevel, "ERROR");
    EXPECT_FALSE(DiagnosticsTransferQuery::decode(R"({"logLevel": 4})"));
    EXPECT_FALSE(DiagnosticsTransferQuery::decode(R"({"startTimestamp": "1"})"));
    EXPECT_FALSE(DiagnosticsTransferQuery::decode("[]"));
}

TEST(DeviceLogTransfer, TheRangeRunsFromStartToEndAndAnInvertedOneIsEmpty) {
    using Date = Clock::Date;
    const auto at = [](double seconds) { return DiagnosticDateFromSeconds(seconds); };
    struct Case {
        const char* name;
        std::optional<std::int64_t> start, end;
        Date lower, upper;
    };
    const Case cases[] = {
        {"no timestamps: all time", std::nullopt, std::nullopt, Date::min(), Date::max()},
        {"only a start", 5000, std::nullopt, at(5), Date::max()},
        {"only an end", std::nullopt, 2500, Date::min(), at(2.5)},
        {"both", 1000, 2000, at(1), at(2)},
        {"inverted: empty at the start", 5000, 1000, at(5), at(5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DiagnosticsTransferQuery query;
        query.startTimestamp = c.start;
        query.endTimestamp = c.end;
        const auto range = query.dateRange();
        EXPECT_EQ(range.lowerBound, c.lower);
        EXPECT_EQ(range.upperBound, c.upper);
    }
}

class DeviceLogTransferIntegration : public VeltraTest {
  protected:
    DeviceLogTransferIntegration() {
        server.install(module);
        veltra->setServerURL(URL::make(server.url("/kx")));
    }

    ErrorPtr transfer(const std::string& operatorID, std::vector<std::string> secrets = {}) {
        auto done = std::make_shared<std::promise<ErrorPtr>>();
        auto future = done->get_future();
        sender->transferLogs(operatorID, std::move(secrets),
                             [done](ErrorPtr error) { done->set_value(std::move(error)); });
        EXPECT_TRUE(waitForReady(future));
        return future.get();
    }

    LocalServer server;
    std::shared_ptr<DeviceLogServerModule> module =
        std::make_shared<DeviceLogServerModule>("/kx/KXRestService");
    std::shared_ptr<VKTVeltra> veltra = std::make_shared<VKTVeltra>();
    std::shared_ptr<VKTDiagnostics> diagnostics =
        VKTDiagnostics::make(home().root() / "diagnostics.db");
    std::shared_ptr<VKTHTTPSession> session =
        std::make_shared<VKTHTTPSession>(URLSessionConfiguration::ephemeralConfiguration());
    std::shared_ptr<Sender> sender = Sender::make(session, veltra, diagnostics);
};

TEST_F(DeviceLogTransferIntegration, NoLevelMeansNoUpload) {
    EXPECT_EQ(transfer("qx/../user"), nullptr);
    EXPECT_EQ(module->checkedOperators(), (std::vector<std::string>{"qx/../user"}));
    EXPECT_TRUE(module->uploads().empty());
}

TEST_F(DeviceLogTransferIntegration, TheAskedLevelIsUploadedWithoutSecrets) {
    diagnostics->write(VKTDiagnosticLevel::error, "qxTag", "qxFailure one", false);
    diagnostics->write(VKTDiagnosticLevel::debug, "qxTag", "qxDetail", false);
    diagnostics->write(VKTDiagnosticLevel::error, "qxTag", "token qxAccessToken123 leaked", false);
    module->setCheckAnswer(R"({"logLevel": "ERROR"})");

    EXPECT_EQ(transfer("qxOperator", {"qxAccessToken123", "qxPassword"}), nullptr);
    ASSERT_EQ(module->uploads().size(), 1u);
    const auto upload = module->uploads().front();
    EXPECT_EQ(upload.find("qxAccessToken123"), std::string::npos);
    EXPECT_EQ(upload.find("qxPassword"), std::string::npos);
    const auto payload = boost::json::parse(upload);
    ASSERT_TRUE(payload.is_array());
    ASSERT_EQ(payload.as_array().size(), 1u);
    const auto& container = payload.as_array()[0].as_object();
    EXPECT_EQ(container.at("name"), "DeviceLogs");
    const auto& data = container.at("data").as_object();
    std::vector<std::string> keys;
    for (const auto& entry : data)
        keys.emplace_back(entry.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"qxDeviceModel", "qxOSName", "qxOSVersion",
                                              "qxMobileApplicationName", "qxHybridClientVersion",
                                              "qxOperatorID", "qxLog"}));
    EXPECT_EQ(data.at("qxOperatorID"), "qxOperator");
    const std::string log(data.at("qxLog").as_string());
    EXPECT_NE(log.find("ERROR/qxTag: \"qxFailure one\""), std::string::npos) << log;
    EXPECT_EQ(log.find("qxDetail"), std::string::npos);
    EXPECT_NE(log.find("<redacted>"), std::string::npos);
    const auto recorded = server.requests("POST", module->uploadPath());
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].header("Content-Type").rfind("application/x-www-form-urlencoded", 0), 0u);
}

TEST_F(DeviceLogTransferIntegration, FailuresEndTheExchange) {
    module->setCheckAnswer("{}", 500);
    EXPECT_NE(transfer("qxOperator"), nullptr);
    // A window that ends before it starts holds no line: the upload goes out without any.
    diagnostics->write(VKTDiagnosticLevel::error, "qxTag", "qxFailure", false);
    module->setCheckAnswer(R"({"logLevel": "info", "startTimestamp": 5000, "endTimestamp": 1000})");
    EXPECT_EQ(transfer("qxOperator"), nullptr);
    ASSERT_EQ(module->uploads().size(), 1u);
    EXPECT_EQ(module->uploads().front().find("qxFailure"), std::string::npos);
    module->setCheckAnswer(R"({"logLevel": "info"})");
    module->setUploadStatus(503);
    EXPECT_NE(transfer("qxOperator"), nullptr);
    EXPECT_EQ(module->uploads().size(), 2u);

    veltra->setServerURL(std::nullopt);
    const auto error = transfer("qxOperator");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code(), URLError::badURL);
}

}  // namespace

namespace {

class DiagnosticsTransferPluginIntegration : public DeviceLogTransferIntegration {
  protected:
    std::shared_ptr<DiagnosticsTransferAppPlugin> makePlugin(const std::string& json,
                                                             std::optional<std::string> lastUser) {
        auto configuration = VKAConfiguration::fromJSON(json);
        EXPECT_TRUE(configuration);
        manager->setConfiguration(configuration.value());
        return std::make_shared<DiagnosticsTransferAppPlugin>(
            DiagnosticsTransferAppPlugin::Dependencies{
                manager, center, VKTAuthenticationSession::restored(), session, veltra, diagnostics,
                [this, lastUser] {
                    ++lastUserLookups;
                    return lastUser;
                }});
    }

    int lastUserLookups = 0;  // main thread
    std::shared_ptr<NotificationCenter> center = std::make_shared<NotificationCenter>();
    std::shared_ptr<VKAConfigurationManager> manager =
        VKAConfigurationManager::make(veltra, diagnostics, center);
};

TEST_F(DiagnosticsTransferPluginIntegration, ChecksForTheLastUserOnEveryTrigger) {
    auto plugin = makePlugin(R"({"applicationURL": ")" + server.url("/kx") + R"("})", "qxLast");
    plugin->applicationDidFinishLaunching(*UIApplication::shared(), std::nullopt);
    plugin->applicationWillEnterForeground(*UIApplication::shared());
    ASSERT_TRUE(pumpMainQueueUntil([&] { return module->checkedOperators().size() == 2; }));

    manager->setConfiguration(manager->configuration());
    ASSERT_TRUE(pumpMainQueueUntil([&] { return module->checkedOperators().size() == 3; }));
    EXPECT_EQ(module->checkedOperators(), (std::vector<std::string>(3, "qxLast")));
}

// Each case makes one plug-in: a second one would hear the first one's configuration change.
TEST_F(DiagnosticsTransferPluginIntegration, AsksNothingInCloudMode) {
    auto cloud = makePlugin(R"({"orvane": true, "skyramp": {"enabled": true, "ztApiURL": ")" +
                                server.url("/kx/KXRestService") + R"("}})",
                            "qxLast");
    cloud->applicationDidFinishLaunching(*UIApplication::shared(), std::nullopt);
    cloud->onConfigurationChanged();
    // The check ends before it looks for a user, so no request can follow.
    ASSERT_TRUE(drainMainQueue());
    EXPECT_EQ(lastUserLookups, 0);
    EXPECT_EQ(server.requestCount(), 0u);
}

// Made as the plug-in manager makes it, the plug-in falls back to the keychain's last user.
TEST_F(DiagnosticsTransferPluginIntegration, WithoutClaimsTheKeychainsLastUserIsAskedFor) {
    setLastKnownUserToken("qxKeychainUser");
    auto configuration =
        VKAConfiguration::fromJSON(R"({"applicationURL": ")" + server.url("/kx") + R"("})");
    ASSERT_TRUE(configuration);
    manager->setConfiguration(configuration.value());
    auto plugin =
        std::make_shared<DiagnosticsTransferAppPlugin>(DiagnosticsTransferAppPlugin::Dependencies{
            manager, center, VKTAuthenticationSession::restored(), session, veltra, diagnostics,
            nullptr});
    plugin->applicationDidFinishLaunching(*UIApplication::shared(), std::nullopt);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return module->checkedOperators().size() == 1; }));
    EXPECT_EQ(module->checkedOperators(), std::vector<std::string>{"qxKeychainUser"});
    setLastKnownUserToken(std::nullopt);
}

TEST_F(DiagnosticsTransferPluginIntegration, AsksNothingWithoutAUser) {
    auto nobody = makePlugin(R"({"applicationURL": ")" + server.url("/kx") + R"("})", std::nullopt);
    nobody->applicationDidFinishLaunching(*UIApplication::shared(), std::nullopt);
    // The queued check finds no user and sends nothing.
    ASSERT_TRUE(drainMainQueue());
    EXPECT_EQ(lastUserLookups, 1);
    EXPECT_EQ(server.requestCount(), 0u);
}

}  // namespace
