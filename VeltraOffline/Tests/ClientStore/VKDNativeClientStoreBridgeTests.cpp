/*
 * Checks how the bridge answers its callers: several callers of one synchronisation, a start
 * refused for lack of configuration, item lookups and read-only queries. The fixture turns the
 * bridge's completion callback into a future, so a test can ask both whether a caller was answered
 * and with what. The scripted driver keeps a run open until the test reports its end, which lets a
 * second caller arrive in the middle. Lookups answer through callbacks, while a refused query
 * throws to its caller.
 */
#include <gtest/gtest.h>

#include "VeltraOffline/Sources/ClientStore/VKDNativeClientStoreBridge.h"
#include "VeltraOffline/Tests/ClientStore/ClientStoreServiceTestSupport.h"

namespace {

using Event = VKDClientStoreEvent;

class VKDNativeClientStoreBridgeTest : public ClientStoreServiceTest {
  protected:
    // Starts a synchronisation through the bridge; the future holds its outcome.
    std::shared_future<Result<void>> synchronize(VKDNativeClientStoreBridge& bridge) {
        // std::promise cannot be copied, so it is held by a shared pointer that the callback can
        // copy. Answering a caller twice would throw from set_value.
        auto promise = std::make_shared<std::promise<Result<void>>>();
        // Shared, so that the outcome can be read from copies of the future and more than once.
        auto future = promise->get_future().share();
        bridge.serviceSynchronize(
            [promise](Result<void> result) { promise->set_value(std::move(result)); });
        // Lets the service handle the start before the test goes on to look at the driver or make
        // the next call.
        drainService();
        return future;
    }
    static std::string outcome(const std::shared_future<Result<void>>& future) {
        // The wait is bounded: a caller who is not answered shows up as "none" and does not hang
        // the test.
        if (!waitForReady(future))
            return "none";
        const auto& result = future.get();
        return result ? "success" : messageOf(result.error());
    }
};

}  // namespace

TEST_F(VKDNativeClientStoreBridgeTest, CallersWaitingTogetherShareTheRunsOutcome) {
    useScriptedDriver();
    service->setConfiguration(configuration());
    auto bridge = VKDNativeClientStoreBridge::make(service);
    auto first = synchronize(*bridge);
    // The second start is refused while the run goes on: it joins the run.
    auto second = synchronize(*bridge);
    // Two callers, one run of the driver.
    EXPECT_EQ(driver->runs, 1);
    // A wait of zero seconds just polls: timeout means the first caller has not been answered yet.
    EXPECT_EQ(first.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

    // Ends the run with a failure whose error message both callers have to receive.
    driver->report(std::make_shared<const VKDClientStoreStatus>(
        false, Event::failed, std::nullopt, std::nullopt, false, std::nullopt,
        std::make_shared<const VKDClientStoreError>(VKDClientStoreError::create(
            "Server failure", VKDClientStoreErrorCode::serverFailure))));
    drainService();
    EXPECT_EQ(outcome(first), "Server failure");
    EXPECT_EQ(outcome(second), "Server failure");

    // A stopped run is a success for its callers.
    auto third = synchronize(*bridge);
    service->stop();
    drainService();
    EXPECT_EQ(outcome(third), "success");
}

TEST_F(VKDNativeClientStoreBridgeTest, AStartRefusedForWantOfConfigurationFailsEveryCaller) {
    auto bridge = VKDNativeClientStoreBridge::make(service);
    // Both starts come from threads of their own, so either may be refused first. Each has to get
    // its own answer, not be left waiting on a run that did not begin.
    auto first = std::async(std::launch::async, [&] { return outcome(synchronize(*bridge)); });
    auto second = std::async(std::launch::async, [&] { return outcome(synchronize(*bridge)); });
    EXPECT_EQ(first.get(), "ClientStore configuration not set.");
    EXPECT_EQ(second.get(), "ClientStore configuration not set.");
}

TEST_F(VKDNativeClientStoreBridgeTest, ItemsAndReadQueries) {
    auto bridge = VKDNativeClientStoreBridge::make(service);
    daoProvider->offlineStorage(false)->writeItem("qxType", "qxHandle", "content");
    auto items = await<VKDStringDictionaries>(
        [&](auto done) { bridge->serviceGetItems("qxType", "qx*", std::move(done)); });
    ASSERT_TRUE(items.isSuccess());
    ASSERT_EQ(items.value().size(), 1u);
    EXPECT_EQ(items.value()[0].at("content"), "content");
    // A handle that matches nothing is a success with an empty list, not an error.
    auto none = await<VKDStringDictionaries>(
        [&](auto done) { bridge->serviceGetItems("qxType", "other", std::move(done)); });
    ASSERT_TRUE(none.isSuccess());
    EXPECT_TRUE(none.value().empty());

    auto statement = bridge->serviceRunReadQuery(
        "SELECT handle FROM offline_storage WHERE type = ?", {"qxType"});
    ASSERT_TRUE(statement->step());
    EXPECT_EQ(statement->column<std::optional<std::string>>(0), "qxHandle");
    // The refusal is thrown from the call itself, before there is a statement to step.
    EXPECT_THROW(bridge->serviceRunReadQuery("DELETE FROM offline_storage", {}),
                 VKDClientStoreError);
}
