// Whole runs against generated streams: a stream cut anywhere is continued by the next runs and
// leaves the store exactly as an uninterrupted run does.

#include <boost/json/parse.hpp>

#include <algorithm>

#include "VeltraOffline/Sources/Synchronization/VKDSynchronizationStorageManager.h"
#include "VeltraOffline/Tests/Synchronization/StoreDump.h"
#include "VeltraOffline/Tests/Synchronization/SynchronizationPlans.h"
#include "VeltraOffline/Tests/Synchronization/SynchronizationServiceTestSupport.h"

namespace {

using SynchronizationResumeTest = SynchronizationServiceTest;

}  // namespace

TEST_F(SynchronizationResumeTest, AStreamCutAnywhereIsContinuedToTheStoreOfAnUninterruptedRun) {
    // Every forwarding gets the full plan: each run replaces the whole store.
    const auto plan = SynchronizationPlans::full(7);
    module->setGeneratedPlans(plan, plan);
    auto status = run();
    ASSERT_EQ(status->event(), VKDClientStoreEvent::succeeded) << messageOf(status->lastError());
    const auto expected = canonicalStoreDump(*daoProvider);
    ASSERT_NE(expected.find("CLASS-MAP"), std::string::npos);

    // Cut every 150 kB: inside text items, Base64 files, and batchCUD records of a chunk.
    constexpr std::size_t cut = 150'000;
    const auto total = SynchronizationGenerator::text(plan).size();
    int interrupted = 0;
    for (std::size_t sent = 0; sent < total + cut; sent += cut)
        module->enqueueDelivery({16 * 1024, std::nullopt, cut, {}});
    for (;;) {
        status = run();
        if (status->event() == VKDClientStoreEvent::succeeded)
            break;
        ASSERT_EQ(failure(status), VKDClientStoreErrorCode::networkFailure)
            << messageOf(status->lastError());
        ASSERT_LT(++interrupted, 60);
    }
    EXPECT_GT(interrupted, 10);
    const auto requests = module->synchronizationRequests();
    EXPECT_EQ(requests.size(), static_cast<std::size_t>(interrupted) + 2);
    auto continuations = [&](const char* key) {
        return std::count_if(requests.begin(), requests.end(), [&](const auto& request) {
            return request.body.find(key) != std::string::npos;
        });
    };
    // A cut before the response reached the engine is answered with the whole response again.
    EXPECT_GT(continuations("numberOfItemsCompleted"), 10);
    // Items went on at "seek", batchCUD parts after their last saved key.
    EXPECT_GT(continuations("numberOfCharactersSaved"), 0);
    EXPECT_GT(continuations("keysOfTheLastRecordSaved"), 0);
    EXPECT_EQ(canonicalStoreDump(*daoProvider), expected);
    EXPECT_EQ(storeLeftovers(*daoProvider), std::vector<std::string>{});
}

// A run whose first request the server never took in (the client went down with it in flight):
// the next start continues a run the server does not know. The server starts it afresh, and the
// action the lost request carried goes again.
TEST_F(SynchronizationResumeTest, ARunWhoseFirstRequestWasLostStartsAfreshAndItsActionsGoAgain) {
    module->setGeneratedPlans(SynchronizationPlans::full(7));
    auto queue = daoProvider->actionQueue(false);
    queue->insert(R"({"qxAction":"qxUpdate"})", R"({"qxId":1})", false, false, false);
    // The store as the lost request left it: its run's id stored, the action locked for it.
    VKDSynchronizationStorageManager storage(daoProvider);
    storage.synchronizationInfo();
    storage.reinitializeSynchronizationInfo();
    queue->lockActions(std::nullopt);

    const auto status = run();
    ASSERT_EQ(status->event(), VKDClientStoreEvent::succeeded) << messageOf(status->lastError());
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !service->busy(); }));
    const auto requests = module->synchronizationRequests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_FALSE(boost::json::parse(requests.front().body).as_object().contains("actions"))
        << "the first request continues";
    const auto last = boost::json::parse(requests.back().body).as_object();
    ASSERT_TRUE(last.contains("actions")) << requests.back().body;
    EXPECT_EQ(last.at("actions").as_array().size(), 1u);
    EXPECT_EQ(count("SELECT count(*) FROM queue"), 0);
    EXPECT_NE(canonicalStoreDump(*daoProvider).find("CLASS-MAP"), std::string::npos);
}
