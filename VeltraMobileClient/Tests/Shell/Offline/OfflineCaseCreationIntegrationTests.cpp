// A case created in the native layout with the engine offline: the engine hands the creation to
// the server, so with the network switched off it is refused at once and told, nothing waits in
// the client store to go later, and tried again online it is created once.

#include <gtest/gtest.h>

#include <future>

#include <boost/json.hpp>

#include "LoopbackServer/BoundedWait.h"
#include "LoopbackServer/OfflineCaseFixture.h"
#include "LoopbackServer/SynchronizationServerModule.h"
#include "Platform/Network/NetworkPathSource.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/TestLabels.h"
#include "VeltraMobileClient/Tests/Form/FormIntegrationSupport.h"
#include "VeltraMobileClient/Tests/Shell/Offline/OfflineTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/VKTToastCoordinator.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTFailureMessages.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStore.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreConfiguration.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreService.h"
#include "VeltraOffline/Sources/Database/VKDDatabaseProvider.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* offlineCreationServicePath = "/kxweb/KXRestService";

// The labels under the window's toasts, joined.
void offlineCreationToastTexts(const UIView& view, bool inside, std::string& texts) {
    inside = inside || view.accessibilityIdentifier() == "vka_toast_view";
    if (const auto* label = dynamic_cast<const UILabel*>(&view); inside && label && label->text())
        texts += (texts.empty() ? "" : " | ") + *label->text();
    for (const auto& child : view.subviews())
        offlineCreationToastTexts(*child, inside, texts);
}

class OfflineCaseCreationTest : public form_test::FormScreenFixture {
  protected:
    OfflineCaseCreationTest() {
        NetworkPathSource::setCurrent(network);
        VKDDatabaseProviderPool::instance()->open();
        server->install(synchronization);
        synchronization->setStandingAnswer(
            SynchronizationServerModule::Answer{200, {}, OfflineCaseFixture::make().stream(), 0});
        VKDClientStoreNiceConfiguration nice;
        nice.setServiceURL(URL::make(server->url(offlineCreationServicePath)));
        VKDClientStoreService::shared()->setConfiguration(nice.configuration());
    }
    ~OfflineCaseCreationTest() override {
        network->setRefusesConnections(false);
        network->setPath(ScriptedNetworkPathSource::online());
        VKTToastCoordinator::shared()->removeAllToasts();
        stopSharedClientStoreService();
        VKDDatabaseProviderPool::instance()->close();
        NetworkPathSource::setCurrent(nullptr);
    }

    void switchNetwork(bool on) {
        network->setRefusesConnections(!on);
        network->setPath(on ? ScriptedNetworkPathSource::online()
                            : ScriptedNetworkPathSource::offline());
    }
    std::string toasts() const {
        std::string texts;
        offlineCreationToastTexts(*window, false, texts);
        return texts;
    }
    std::size_t creations() const {
        return server->requests("POST", caseApi->apiPath() + "/cases").size();
    }
    // How many actions the client store keeps for the next synchronisation.
    std::optional<std::uint64_t> queuedActions() {
        std::promise<std::optional<std::uint64_t>> counted;
        VKDClientStore::shared()->getQueuedActionsCount(
            boost::json::object{{"negligible", false}},
            [&](std::optional<std::uint64_t> count, ErrorPtr) { counted.set_value(count); });
        auto future = counted.get_future();
        EXPECT_TRUE(waitForReady(future));
        return future.get();
    }

    std::shared_ptr<ScriptedNetworkPathSource> network =
        std::make_shared<ScriptedNetworkPathSource>();
    std::shared_ptr<SynchronizationServerModule> synchronization =
        std::make_shared<SynchronizationServerModule>(offlineCreationServicePath);
};
VELTRA_FIXTURE_STARTS_SERVERS(OfflineCaseCreationTest);

}  // namespace

TEST_F(OfflineCaseCreationTest, ACaseCreatedOfflineIsRefusedAndToldAndCreatedOnceWhenTriedOnline) {
    ASSERT_TRUE(start(R"("offline": {"enabled": true})"));
    // The engine read its channel from the store that the first synchronisation filled.
    ASSERT_GE(synchronization->synchronizationRequests().size(), 1u);

    switchNetwork(false);
    createCase();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !toasts().empty(); }, 20s));
    EXPECT_EQ(toasts(),
              "No available connection to " + VKTServerName(*URL::make(server->url("/"))) + ".");
    drainMainQueue();
    EXPECT_EQ(shownForm(), nullptr);
    EXPECT_EQ(creations(), 0u);
    // Nothing was kept to go out unseen with a later synchronisation.
    EXPECT_EQ(queuedActions(), std::optional<std::uint64_t>(0));

    switchNetwork(true);
    VKTToastCoordinator::shared()->removeAllToasts();
    // Later than the engine's window in which a repeated task is dropped.
    clock().advance(2s);
    createCase();
    std::shared_ptr<FormViewController> form;
    ASSERT_TRUE(pumpMainQueueUntil(
        [&] {
            form = shownForm();
            return form && form->rootCell();
        },
        20s))
        << creations() << " creations";
    drainMainQueue();
    EXPECT_EQ(creations(), 1u);
    EXPECT_EQ(toasts(), "");
    EXPECT_EQ(queuedActions(), std::optional<std::uint64_t>(0));
}
