#pragma once
// A client store service of its own per test whose runs go to a local server playing the
// synchronisation service.

#include <future>
#include <memory>
#include <optional>
#include <string>

#include "LoopbackServer/LocalServer.h"
#include "LoopbackServer/SynchronizationServerModule.h"
#include "TestSupport/PumpMainQueue.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreService.h"
#include "VeltraOffline/Tests/ClientStore/ClientStoreServiceTestSupport.h"

class SynchronizationServiceTest : public ClientStoreServiceTest {
  protected:
    static constexpr const char* servicePath = "/kx/KXRestService";

    SynchronizationServiceTest() {
        server.install(module);
        service = makeService({});
        VKDClientStoreNiceConfiguration nice;
        nice.setServiceURL(URL::make(server.url(servicePath)));
        service->setConfiguration(nice.configuration());
    }

    ~SynchronizationServiceTest() override { module->releaseHeldAnswers(); }

    // One run of the service to its end; `during` runs once the run has started.
    // A run that does not end fails the test and gives a failed status.
    VKDClientStoreStatusPtr run(const std::function<void()>& during = {}) {
        auto ended = std::make_shared<std::promise<VKDClientStoreStatusPtr>>();
        auto future = ended->get_future();
        service->start([ended](VKDClientStoreStatusPtr status) { ended->set_value(status); });
        if (during)
            during();
        // The SDK's session reads its user agent on the main queue.
        if (!pumpMainQueueUntil(
                [&] {
                    return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
                },
                std::chrono::seconds(60))) {
            module->releaseHeldAnswers();
            return std::make_shared<const VKDClientStoreStatus>(
                false, VKDClientStoreEvent::failed, std::nullopt, std::nullopt, false, std::nullopt,
                std::make_shared<const VKDClientStoreError>(VKDClientStoreError::create(
                    "The run did not end.", VKDClientStoreErrorCode::internalError)));
        }
        return future.get();
    }
    // For a run's `during`: once the answer is held and the store has committed items of the
    // run, the answer goes on (and is cut where its delivery says).
    void releaseOnceItemsAreStaged() {
        ASSERT_TRUE(pumpMainQueueUntil([&] { return module->heldAnswers() == 1; }));
        ASSERT_TRUE(pumpMainQueueUntil([&] {
            return count("SELECT currentItemNumber FROM synchronizationinfo WHERE id = 1") > 0;
        })) << "the run staged nothing";
        module->releaseHeldAnswers();
    }
    VKDClientStoreErrorCode failure(const VKDClientStoreStatusPtr& status) {
        EXPECT_EQ(status->event(), VKDClientStoreEvent::failed);
        return status->lastError() ? status->lastError()->errorCode()
                                   : VKDClientStoreErrorCode::internalError;
    }
    std::string content(const std::string& handle) {
        auto statement = daoProvider->connection(false)->prepare(
            "SELECT content FROM offline_storage WHERE handle = ? AND softflag = 0");
        statement->bind(handle, 1);
        return statement->step() ? statement->column<std::optional<std::string>>(0).value_or("")
                                 : "<none>";
    }

    std::shared_ptr<SynchronizationServerModule> module =
        std::make_shared<SynchronizationServerModule>(servicePath);
    LocalServer server;
};
