// The facade against a local server playing the offline synchronisation services.

#include <gtest/gtest.h>

#include "LoopbackServer/LocalServer.h"
#include "LoopbackServer/SynchronizationServerModule.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIAlertController.h"
#include "Platform/URLLoading/HTTPCookie.h"
#include "Platform/URLLoading/URLSessionConfiguration.h"
#include "TestSupport/PumpMainQueue.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSession.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteStatement.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebViewProxy.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStore.h"
#include "VeltraOffline/Sources/ClientStore/VKDInitialization.h"
#include "VeltraOffline/Tests/ClientStore/ClientStoreServiceTestSupport.h"

namespace {

constexpr const char* servicePath = "/kx/KXRestService";

class VKDClientStoreIntegrationTest : public ClientStoreServiceTest {
  protected:
    VKDClientStoreIntegrationTest() {
        server.install(module);
        VKTVeltra::shared()->setServerURL(URL::make(server.url("/kx")));
        store = std::make_shared<VKDClientStore>(service, pool, storage,
                                                 std::make_shared<VKDInitialization>(daoProvider),
                                                 VKTHTTPSession::shared());
    }
    ~VKDClientStoreIntegrationTest() override { VKTVeltra::shared()->setServerURL(std::nullopt); }

    VKDClientStoreNiceConfiguration nice() const {
        VKDClientStoreNiceConfiguration configuration;
        configuration.setServiceURL(URL::make(server.url(servicePath)));
        return configuration;
    }
    std::optional<VKDClientStoreErrorCode> open(bool offline) {
        std::promise<std::optional<VKDClientStoreErrorCode>> opened;
        store->open(nice(), offline, [&](auto code) { opened.set_value(code); });
        auto future = opened.get_future();
        EXPECT_TRUE(waitForReady(future));
        return future.get();
    }

    std::shared_ptr<SynchronizationServerModule> module =
        std::make_shared<SynchronizationServerModule>(servicePath);
    LocalServer server;
    std::shared_ptr<VKDClientStore> store;
};

}  // namespace

TEST_F(VKDClientStoreIntegrationTest, OpeningAStoreThatIsNotReadyKeepsThePreliminaryData) {
    module->setPreliminaryData(
        R"({"isOfflineDownloadEstimationEnabled": true, "offlineDownloadSize": "3145728",
            "defaultAppName": "DemoApp"})");
    EXPECT_EQ(open(true), std::nullopt);
    EXPECT_EQ(module->preliminaryDataRequestCount(), 1u);
    const auto data = storage->preliminaryData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->estimatedSizeText(), "3.0 MB");
    EXPECT_EQ(data->defaultApplicationName, "DemoApp");
    EXPECT_TRUE(store->configuration());

    // The consent shows the size; "Cancel" declines.
    auto presenter = std::make_shared<UIViewController>();
    std::optional<bool> answer;
    store->askForUserConsent(presenter, [&](bool accepted) { answer = accepted; });
    ASSERT_TRUE(
        pumpMainQueueUntil([&] { return presenter->presentedViewController() != nullptr; }));
    auto alert = std::dynamic_pointer_cast<UIAlertController>(presenter->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(),
              "The application needs to download additional resources. The estimated size of the "
              "download is 3.0 MB. Do you want to proceed?");
    EXPECT_TRUE(alert->tapAction("Cancel"));
    ASSERT_TRUE(pumpMainQueueUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);

    // A ready store asks nothing, and neither does an online one.
    VKDInitialization(daoProvider).setState(VKDInitializationState::ready);
    EXPECT_EQ(open(true), std::nullopt);
    EXPECT_EQ(open(false), std::nullopt);
    EXPECT_EQ(module->preliminaryDataRequestCount(), 1u);

    // A failing fetch reports its code and keeps nothing new.
    daoProvider->connection(false)->exec("DELETE FROM info");
    module->setPreliminaryData("{}", 401);
    EXPECT_EQ(open(true), VKDClientStoreErrorCode::authenticationError);
    EXPECT_EQ(storage->preliminaryData()->defaultApplicationName, "DemoApp");
}

// A store made without its service, as the doubles of other tests are, refuses a query with an
// error its callers catch, instead of following a null service.
TEST(VKDClientStoreWithoutService, RefusesAQueryAsNotConfigured) {
    struct Double : VKDClientStore {};
    Double store;
    try {
        store.runQuery("SELECT 1", {});
        ADD_FAILURE() << "the query ran";
    } catch (const VKDClientStoreError& error) {
        EXPECT_EQ(error.errorCode(), VKDClientStoreErrorCode::notConfigured);
    }
}

TEST_F(VKDClientStoreIntegrationTest, ClosingDropsTheConnectionsOfQueries) {
    EXPECT_EQ(open(false), std::nullopt);
    auto statement = store->runQuery("SELECT count(*) FROM offline_storage", {});
    ASSERT_TRUE(statement->step());
    store->close();
    EXPECT_FALSE(store->configuration());
    try {
        store->runQuery("SELECT count(*) FROM offline_storage", {});
        ADD_FAILURE() << "the query ran";
    } catch (const VKDClientStoreError& error) {
        EXPECT_EQ(error.localizedDescription(),
                  "Cannot add database provider to pool, pool is closed");
    }
    // Counting and adding fail the same way, through their completions.
    std::promise<ErrorPtr> counted;
    store->getQueuedActionsCount({}, [&](auto, ErrorPtr error) { counted.set_value(error); });
    auto future = counted.get_future();
    ASSERT_TRUE(waitForReady(future));
    EXPECT_EQ(messageOf(future.get()), "Cannot add database provider to pool, pool is closed");
}

TEST_F(VKDClientStoreIntegrationTest, TheSessionsEndIsToldOnceWithTheWebViewsCookies) {
    // No configuration: nothing is sent.
    NotificationCenter::defaultCenter()->post(
        VKTAuthenticationSession::willBecomeInvalidNotification);
    EXPECT_EQ(open(false), std::nullopt);
    auto cookies = VKTWebViewProxy::shared()->httpSession()->configuration()->httpCookieStorage();
    ASSERT_TRUE(cookies);
    for (const auto& cookie : HTTPCookie::cookies(
             std::vector<std::string>{"qxSession=abc; Path=/", "qxOther=1; Path=/kx"},
             *URL::make(server.url(servicePath))))
        cookies->setCookie(cookie);
    NotificationCenter::defaultCenter()->post(
        VKTAuthenticationSession::willBecomeInvalidNotification);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !module->logoffCookies().empty(); }));
    const auto sent = module->logoffCookies();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("qxSession=abc"), std::string::npos) << sent[0];
    EXPECT_NE(sent[0].find("qxOther=1"), std::string::npos) << sent[0];
    cookies->removeAllCookies();
}
