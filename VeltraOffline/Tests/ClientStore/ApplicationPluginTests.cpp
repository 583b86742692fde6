#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "LoopbackServer/LocalServer.h"
#include "LoopbackServer/SynchronizationServerModule.h"
#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/UIKit/UIApplication.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/TestLabels.h"
#include "TestSupport/VeltraTest.h"
#include "VeltraMobileSDK/Sources/WebView/VKTWebView.h"
#include "VeltraOffline/Sources/ClientStore/ApplicationPlugin.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreService.h"
#include "VeltraOffline/Sources/Database/VKDDatabaseProvider.h"
#include "VeltraOffline/Sources/Uploads/VKDAnalytics.h"
#include "VeltraOffline/Tests/ClientStore/ClientStoreServiceTestSupport.h"
#include "VeltraOffline/Tests/Synchronization/SynchronizationPlans.h"

namespace {

namespace fs = std::filesystem;
using VeltraOffline::ApplicationPlugin;

class ApplicationPluginTest : public VeltraTest {
  protected:
    // A restored upload leaves the shared service busy: free it for the tests that follow.
    // The stop must have run on the service's queue before the test ends: a stop still posting
    // its status when the process exits meets the notification centre already destroyed.
    ~ApplicationPluginTest() override {
        const auto service = VKDClientStoreService::shared();
        service->stop();
        service->queue()->sync([] {});
        EXPECT_TRUE(pumpMainQueueUntil([&] { return !service->busy(); }));
    }

    // Delivers the events of a background session; the count of its completion's calls.
    std::shared_ptr<int> deliver(const std::string& identifier) {
        auto calls = std::make_shared<int>(0);
        plugin.applicationHandleEventsForBackgroundURLSession(*UIApplication::shared(), identifier,
                                                              [calls] { ++*calls; });
        return calls;
    }

    ApplicationPlugin plugin;
};

}  // namespace

TEST_F(ApplicationPluginTest, LaunchRegistersThePagePluginsTheFilterAndTheFeature) {
    EXPECT_TRUE(plugin.applicationWillFinishLaunching(*UIApplication::shared(), std::nullopt));
    std::set<std::string> names;
    for (const auto& pluginClass : VKTWebView::pluginClasses())
        if (pluginClass.jsExport())
            names.insert(pluginClass.jsExport()->name());
    EXPECT_TRUE(names.contains("clientstore"));
    EXPECT_TRUE(names.contains("analytics"));
    EXPECT_EQ(plugin.declaredFeatures(), std::set<std::string>{"qxClientStore"});
    const auto filter = VKDAnalytics::shared()->eventFilter("TRVXClientStore");
    ASSERT_TRUE(filter);
    EXPECT_TRUE(filter("ALL_FAILURES", VKDAnalyticsEventType::failure, {}));
}

TEST_F(ApplicationPluginTest, TheLibrarysBackgroundSessionsRestoreTheService) {
    const auto other = deliver("com.example.other");
    EXPECT_EQ(*other, 1);
    EXPECT_FALSE(ApplicationPlugin::hasBackgroundSessionCompletionHandler("com.example.other"));

    // Restoring a synchronisation fails while there is no protocol; the handler is kept anyway.
    const auto synchronization = deliver("Synchronization_qx123");
    EXPECT_EQ(*synchronization, 0);
    EXPECT_FALSE(VKDClientStoreService::shared()->busy());
    auto handler =
        ApplicationPlugin::takeBackgroundSessionCompletionHandler("Synchronization_qx123");
    ASSERT_TRUE(handler);
    handler();
    EXPECT_EQ(*synchronization, 1);
    EXPECT_FALSE(
        ApplicationPlugin::takeBackgroundSessionCompletionHandler("Synchronization_qx123"));

    const auto earlier = deliver("FilesUpload_qx123");
    const auto later = deliver("FilesUpload_qx123");
    EXPECT_TRUE(VKDClientStoreService::shared()->busy());
    EXPECT_EQ(*earlier, 1);
    EXPECT_EQ(*later, 0);

    // Clearing the data lets go of the handlers and removes the library's folders.
    const auto store = ApplicationHome::documentsDirectory() / "com.veltra.VeltraOffline";
    const auto files = ApplicationHome::libraryDirectory() / "ClientStore";
    fs::create_directories(store / "ClientStore");
    fs::create_directories(files);
    bool cleared = false;
    plugin.clearData([&] { cleared = true; });
    EXPECT_TRUE(cleared);
    EXPECT_EQ(*later, 1);
    EXPECT_FALSE(ApplicationPlugin::hasBackgroundSessionCompletionHandler("FilesUpload_qx123"));
    EXPECT_FALSE(fs::exists(store));
    EXPECT_FALSE(fs::exists(files));
}

namespace {

// The application ending while the shared service synchronises against a local server.
class ApplicationPluginTerminationTest : public ApplicationPluginTest {
  protected:
    static constexpr const char* servicePath = "/kx/KXRestService";

    ApplicationPluginTerminationTest() {
        server.install(module);
        VKDDatabaseProviderPool::instance()->open();
        VKDClientStoreNiceConfiguration nice;
        nice.setServiceURL(URL::make(server.url(servicePath)));
        VKDClientStoreService::shared()->setConfiguration(nice.configuration());
    }
    ~ApplicationPluginTerminationTest() override {
        module->releaseHeldAnswers();
        VKDClientStoreService::shared()->setConfiguration(nullptr);
        VKDDatabaseProviderPool::instance()->open();
    }

    std::shared_ptr<SynchronizationServerModule> module =
        std::make_shared<SynchronizationServerModule>(servicePath);
    LocalServer server;
    StoreNotifications notifications;
};
VELTRA_FIXTURE_STARTS_SERVERS(ApplicationPluginTerminationTest);

}  // namespace

// The person ends the application in the middle of a synchronisation: its connections go as the
// process ends, and the run ends stopped, not failed, so that the server hears of no failure and
// the next start continues it.
TEST_F(ApplicationPluginTerminationTest, TheApplicationsEndStopsARunUnderWayInsteadOfFailingIt) {
    // The stream stops early and, once let go, is cut: the connection's end.
    module->setGeneratedPlans(SynchronizationPlans::full(7));
    module->enqueueDelivery({16 * 1024, 20'000, 20'001, {}});
    VKDClientStoreService::shared()->start();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return module->heldAnswers() == 1; }));

    plugin.applicationWillTerminate(*UIApplication::shared());
    // What the process's end does to its connections.
    module->releaseHeldAnswers();
    // Nothing more comes: every event the run posts has been posted once its queues are drained
    // (the cut stream's processing among them), then the service's and the main queue.
    ASSERT_TRUE(pumpMainQueueUntil([] { return !VKDClientStoreService::shared()->busy(); }));
    VKDClientStoreService::shared()->dataSynchronization()->drainQueues();
    VKDClientStoreService::shared()->queue()->sync([] {});
    EXPECT_TRUE(drainMainQueue());
    const auto events = notifications.events();
    EXPECT_NE(std::find(events.begin(), events.end(), "stopped"), events.end())
        << testing::PrintToString(events);
    for (const auto& event : events)
        EXPECT_FALSE(event.starts_with("failed")) << testing::PrintToString(events);
}
