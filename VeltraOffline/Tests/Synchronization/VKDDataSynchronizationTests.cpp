// Runs of the client store service against a local server playing the synchronisation service.

#include <boost/json/parse.hpp>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string_view>
#include <thread>

#include "LoopbackServer/SynchronizationStream.h"
#include "Platform/Foundation/Base64.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Network/NetworkPathSource.h"
#include "Platform/OSLog/CapturingOSLogSink.h"
#include "TestSupport/ScriptedFileSystemCalls.h"
#include "TestSupport/TestLabels.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSession.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreService.h"
#include "VeltraOffline/Sources/ClientStore/VKDNotification.h"
#include "VeltraOffline/Sources/Database/VKDCheckpoints.h"
#include "VeltraOffline/Sources/Synchronization/VKDDataSynchronization.h"
#include "VeltraOffline/Sources/Synchronization/VKDSynchronizationRequest.h"
#include "VeltraOffline/Sources/Synchronization/VKDSynchronizationStorageManager.h"
#include "VeltraOffline/StoreDump/StoreDump.h"
#include "VeltraOffline/Tests/Synchronization/SynchronizationPlans.h"
#include "VeltraOffline/Tests/Synchronization/SynchronizationServiceTestSupport.h"

namespace json = boost::json;

namespace {

using S = SynchronizationStream;
// Over a store that holds a full synchronisation: most answers are deltas.
class VKDDataSynchronizationTest : public SynchronizationServiceTest {
  protected:
    VKDDataSynchronizationTest() { holdACommittedFullSynchronization(); }
};
VELTRA_FIXTURE_STARTS_SERVERS(VKDDataSynchronizationTest);

// A full synchronisation of "one" (C-1) and a large C-2 that the server stops sending halfway.
void enqueueHeldFullSync(SynchronizationServerModule& module) {
    const std::string large(200'000, 'x');
    const auto stream =
        S().fullSync(2).item("qxCase", "C-1", "one").item("qxCase", "C-2", large).text();
    SynchronizationServerModule::Answer held{200, {}, stream, 0};
    held.holdAfter = stream.size() - large.size() / 2;
    module.enqueueAnswer(std::move(held));
}

}  // namespace

TEST_F(VKDDataSynchronizationTest, AFullThenADeltaSyncFillTheStoreThroughTheService) {
    module->enqueueAnswer(
        {200,
         {},
         S().fullSync(4, 1700)
             .item("qxCase", "C-1", "one")
             .item("qxCase", "C-2", "two")
             .createTable("qxCases", {R"({"name":"qxId","type":"number","isKey":true})"})
             .batchCUD("qxCases", S::upsert({"-7"}))
             .text(),
         0});
    auto status = run();
    ASSERT_EQ(status->event(), VKDClientStoreEvent::succeeded) << messageOf(status->lastError());
    EXPECT_TRUE(status->wasFullSync());
    EXPECT_EQ(content("C-1"), "one");
    EXPECT_EQ(count("SELECT qxId FROM qxCases"), -7);
    EXPECT_EQ(count("SELECT smartStamp FROM synchronizationinfo WHERE id = 0"), 1700);

    auto requests = module->synchronizationRequests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& first = requests[0];
    EXPECT_EQ(first.contentEncoding, "gzip");
    EXPECT_EQ(first.headers.at("Veltra-DataSync-Protocol-Version"), "5");
    EXPECT_EQ(first.headers.at("Veltra-Skip-Stream"), "true");
    EXPECT_EQ(first.headers.at("Content-Type"), "application/json");
    EXPECT_EQ(first.headers.at("Veltra-Installation-Id").size(), 32u);
    EXPECT_EQ(first.headers.at("Veltra-Synchronization-Id").size(), 16u);
    EXPECT_EQ(first.headers.count("Veltra-Actions-Only"), 0u);
    EXPECT_EQ(first.body, R"({"clientStoreContent":{"knownToServer":[],"new":[]},"actions":[]})");

    // The delta knows what the store holds and the stamp of the full synchronisation; its
    // answer comes gzip-coded.
    SynchronizationServerModule::Answer delta{
        200,
        {},
        S().deltaSync(2).item("qxCase", "C-3", "three").removeItem("qxCase", "C-1").text()};
    delta.contentEncoding = "gzip";
    module->enqueueAnswer(std::move(delta));
    status = run();
    ASSERT_EQ(status->event(), VKDClientStoreEvent::succeeded) << messageOf(status->lastError());
    EXPECT_FALSE(status->wasFullSync());
    EXPECT_EQ(content("C-1"), "<none>");
    EXPECT_EQ(content("C-2"), "two");
    EXPECT_EQ(content("C-3"), "three");
    requests = module->synchronizationRequests();
    ASSERT_EQ(requests.size(), 2u);
    SCOPED_TRACE(requests[1].body);
    auto body = json::parse(requests[1].body).as_object();
    ASSERT_TRUE(body.contains("accessGroupVersionTimestamp"));
    ASSERT_TRUE(body.contains("customTablesMetadata"));
    EXPECT_EQ(json::serialize(body.at("clientStoreContent")),
              R"({"knownToServer":["siip-C-1","siip-C-2"],"new":[]})");
    EXPECT_EQ(body.at("accessGroupVersionTimestamp").as_int64(), 1700);
    EXPECT_EQ(json::serialize(body.at("customTablesMetadata")),
              R"({"qxCases":{"ctip":"{\"qxTable\":\"qxCases\"}"}})")
        << requests[1].body;
}

TEST_F(VKDDataSynchronizationTest, ACutResponseKeepsItsStagedItemsAndTheNextRunContinuesIt) {
    auto cut =
        S().fullSync(2).item("qxCase", "C-1", "one").item("qxCase", "C-2", "0123456789").text();
    cut.resize(cut.size() - 4);
    module->enqueueAnswer({200, {}, cut, 0});
    EXPECT_EQ(failure(run()), VKDClientStoreErrorCode::networkFailure);
    EXPECT_EQ(content("C-1"), "<none>");

    module->enqueueAnswer(
        {200,
         {},
         S().item("qxCase", "C-2", "6789", {{"seek", "6"}, {"dataLength", "4"}}).text(),
         0});
    auto status = run();
    ASSERT_EQ(status->event(), VKDClientStoreEvent::succeeded) << messageOf(status->lastError());
    EXPECT_EQ(content("C-1"), "one");
    EXPECT_EQ(content("C-2"), "0123456789");
    const auto requests = module->synchronizationRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].body, R"({"numberOfItemsCompleted":1,"numberOfCharactersSaved":6})");
    EXPECT_EQ(requests[1].headers.at("Veltra-Synchronization-Id"),
              requests[0].headers.at("Veltra-Synchronization-Id"));
}

TEST_F(VKDDataSynchronizationTest, StatusesAreJudgedAndOnlyANetworkFailureKeepsStagedRows) {
    struct Case {
        const char* name;
        SynchronizationServerModule::Answer answer;
        VKDClientStoreErrorCode code;
    } cases[] = {
        {"400 needing protocol 6",
         {400, {{"veltra-datasync-protocol-version", "6"}}, "", 0},
         VKDClientStoreErrorCode::protocolVersionTooHigh},
        {"400 needing protocol 5",
         {400, {{"Veltra-DataSync-Protocol-Version", "5"}}, "", 0},
         VKDClientStoreErrorCode::serverFailure},
        {"201", {201, {}, S().deltaSync(0).text(), 0}, VKDClientStoreErrorCode::serverFailure},
        {"504", {504, {}, "", 0}, VKDClientStoreErrorCode::networkFailure},
        {"401", {401, {}, "", 0}, VKDClientStoreErrorCode::authenticationError},
        {"403", {403, {}, "", 0}, VKDClientStoreErrorCode::insufficientPermissions},
        {"500", {500, {}, "", 0}, VKDClientStoreErrorCode::serverFailure},
        {"more storage commands than announced",
         {200,
          {},
          S().deltaSync(1).item("qxCase", "C-1", "one").item("qxCase", "C-2", "two").text(),
          0},
         VKDClientStoreErrorCode::serverFailure},
        {"server failure command",
         {200,
          {},
          S().part(S::header({{"responsePartType", "handleServerFailureCommand"},
                              {"errorMessage", "qxBroken"}}))
              .text(),
          0},
         VKDClientStoreErrorCode::serverFailure},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        module->enqueueAnswer(std::move(c.answer));
        EXPECT_EQ(failure(run()), c.code);
    }
    // A staged item survives a network failure only.
    module->enqueueAnswer({200, {}, S().deltaSync(2).item("qxCase", "C-1", "one").text(), 0});
    EXPECT_EQ(failure(run()), VKDClientStoreErrorCode::networkFailure);
    EXPECT_EQ(count("SELECT count(*) FROM offline_storage WHERE softflag = 2"), 1);
    module->enqueueAnswer({500, {}, "", 0});
    EXPECT_EQ(failure(run()), VKDClientStoreErrorCode::serverFailure);
    EXPECT_EQ(count("SELECT count(*) FROM offline_storage"), 0);
}

TEST(VKDSynchronizationRequestTest, HTTPErrorsOfFourHundredAndMoreAreJudgedLikeAnswers) {
    auto code = [](const ErrorPtr& error) {
        return std::dynamic_pointer_cast<const VKDClientStoreError>(error)->errorCode();
    };
    auto http = [](int status, std::map<std::string, std::string> headers) {
        UserInfo info{{NSLocalizedDescriptionKey, std::string("failed")},
                      {VKTHTTPError::headerFieldsKey, headers}};
        return std::make_shared<const VKTHTTPError>(VKTHTTPError::StatusCode{status}, info);
    };
    EXPECT_EQ(code(VKDSynchronizationRequestFailure(
                  http(400, {{"VELTRA-DATASYNC-PROTOCOL-VERSION", "12"}}))),
              VKDClientStoreErrorCode::protocolVersionTooHigh);
    EXPECT_EQ(code(VKDSynchronizationRequestFailure(http(400, {{"x", "6"}}))),
              VKDClientStoreErrorCode::serverFailure);
    EXPECT_EQ(code(VKDSynchronizationRequestFailure(http(504, {}))),
              VKDClientStoreErrorCode::networkFailure);
    EXPECT_EQ(
        code(VKDJudgeSynchronizationStatus(400, {{"Veltra-DataSync-Protocol-Version", "6a"}})),
        VKDClientStoreErrorCode::serverFailure);
    EXPECT_EQ(VKDJudgeSynchronizationStatus(200, {}), nullptr);
}

TEST_F(VKDDataSynchronizationTest, AResetDropsWhatWasStagedAndTheSentActionsGoAgain) {
    daoProvider->actionQueue(false)->insert(R"({"qxAction":"qxUpdate"})", R"({"qxId":1})", false,
                                            false, false);
    const auto reset = S::header({{"responsePartType", "resetCommand"}});
    // The first answer only resets: the action is queued again, and the run starts over with it.
    // The second takes it, stages an item and resets: the item goes, nothing is counted.
    module->enqueueAnswer({200, {}, S().part(reset).text(), 0});
    module->enqueueAnswer(
        {200, {}, S().deltaSync(2).item("qxCase", "C-1", "one").part(reset).text(), 0});
    const auto status = run();
    ASSERT_EQ(status->event(), VKDClientStoreEvent::succeeded) << messageOf(status->lastError());
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !service->busy(); }));
    const auto requests = module->synchronizationRequests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests)
        EXPECT_EQ(json::parse(request.body).at("actions").as_array().size(), 1u) << request.body;
    EXPECT_EQ(count("SELECT count(*) FROM offline_storage"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM queue"), 0);
}

TEST_F(VKDDataSynchronizationTest, TheActionsOfARequestThatFoundNoNetworkGoWithTheNextRun) {
    // An earlier run: the next one could continue it.
    module->enqueueAnswer({200, {}, S().fullSync(1).item("qxCase", "C-0", "zero").text(), 0});
    ASSERT_EQ(run()->event(), VKDClientStoreEvent::succeeded);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !service->busy(); }));
    const auto earlier = module->synchronizationRequests().size();
    daoProvider->actionQueue(false)->insert(R"({"qxAction":"qxCreateCase"})", R"({"qxId":1})",
                                            false, false, false);
    {
        auto source =
            std::make_shared<ScriptedNetworkPathSource>(ScriptedNetworkPathSource::offline());
        source->setRefusesConnections(true);
        NetworkPathSource::setCurrent(source);
        const auto status = run();
        NetworkPathSource::setCurrent(nullptr);
        EXPECT_EQ(failure(status), VKDClientStoreErrorCode::networkFailure);
    }
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !service->busy(); }));
    ASSERT_EQ(module->synchronizationRequests().size(), earlier);
    EXPECT_EQ(count("SELECT count(*) FROM queue WHERE forwarded = 0"), 1);

    // Taken as sent, the action would only be continued, and this whole answer would delete it.
    module->enqueueAnswer({200, {}, S().fullSync(1).item("qxCase", "C-1", "one").text(), 0});
    const auto status = run();
    ASSERT_EQ(status->event(), VKDClientStoreEvent::succeeded) << messageOf(status->lastError());
    const auto requests = module->synchronizationRequests();
    ASSERT_EQ(requests.size(), earlier + 1);
    const auto body = json::parse(requests.back().body).as_object();
    ASSERT_TRUE(body.contains("actions")) << requests.back().body;
    EXPECT_EQ(body.at("actions").as_array().size(), 1u) << requests.back().body;
    EXPECT_EQ(count("SELECT count(*) FROM queue"), 0);
    EXPECT_EQ(content("C-1"), "one");
}

TEST_F(VKDDataSynchronizationTest, StopEndsARunWhileTheServerHoldsItsStreamAndTheNextRunContinues) {
    enqueueHeldFullSync(*module);
    const auto status = run([&] {
        ASSERT_TRUE(pumpMainQueueUntil([&] {
            return module->heldAnswers() == 1 &&
                   count(
                       "SELECT count(*) FROM sqlite_master WHERE name = "
                       "'offline_storage_temporary'") == 1 &&
                   count("SELECT count(*) FROM offline_storage_temporary") == 1;
        }));
        // The stream is cut, not waited for: the stop returns while the server still holds it.
        service->stop();
    });
    EXPECT_EQ(status->event(), VKDClientStoreEvent::stopped);
    EXPECT_EQ(module->heldAnswers(), 1u);
    EXPECT_EQ(service->dataSynchronization()->state(), VKDSynchronizationState::idle);
    module->releaseHeldAnswers();

    // Nothing was rejected: the next run continues after the first item.
    module->enqueueAnswer({200, {}, S().item("qxCase", "C-2", "two").text(), 0});
    const auto next = run();
    ASSERT_EQ(next->event(), VKDClientStoreEvent::succeeded) << messageOf(next->lastError());
    const auto requests = module->synchronizationRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].body, R"({"numberOfItemsCompleted":1})");
    EXPECT_EQ(content("C-1"), "one");
    EXPECT_EQ(content("C-2"), "two");
}

// The session's end cuts the request under way at once, as a stop does: its answer would belong
// to a session that is over.
TEST_F(VKDDataSynchronizationTest, TheSessionsEndCutsTheRequestUnderWay) {
    enqueueHeldFullSync(*module);
    const auto status = run([&] {
        ASSERT_TRUE(pumpMainQueueUntil([&] { return module->heldAnswers() == 1; }));
        NotificationCenter::defaultCenter()->post(
            VKTAuthenticationSession::willBecomeInvalidNotification);
    });
    EXPECT_NE(status->event(), VKDClientStoreEvent::succeeded);
    EXPECT_NE(messageOf(status->lastError()), "The run did not end.");
    EXPECT_EQ(module->heldAnswers(), 1u) << "the run waited for the server";
    EXPECT_EQ(content("C-2"), "<none>");
}

TEST_F(VKDDataSynchronizationTest, AScheduleThatAStopEndedNeverFiresIntoALaterRun) {
    module->enqueueAnswer({200, {}, S().schedule(30).text(), 0});
    const auto stopped = run([&] {
        // Every run starts with a schedule of no delay: this one is the answer's.
        ASSERT_TRUE(pumpMainQueueUntil([&] {
            return module->synchronizationRequests().size() == 1 &&
                   service->dataSynchronization()->state() == VKDSynchronizationState::scheduled;
        }));
        service->stop();
    });
    EXPECT_EQ(stopped->event(), VKDClientStoreEvent::stopped);

    // The next run is in the middle of its response when the old schedule falls due.
    const auto stream = S().deltaSync(1).item("qxCase", "C-1", std::string(100'000, 'x')).text();
    SynchronizationServerModule::Answer held{200, {}, stream, 0};
    held.holdAfter = stream.size() / 2;
    module->enqueueAnswer(std::move(held));
    const auto status = run([&] {
        // The SDK's session reads its user agent on the main queue.
        ASSERT_TRUE(pumpMainQueueUntil([&] { return module->heldAnswers() == 1; }));
        clock().advance(std::chrono::seconds(60));
        module->releaseHeldAnswers();
    });
    ASSERT_EQ(status->event(), VKDClientStoreEvent::succeeded) << messageOf(status->lastError());
    EXPECT_EQ(content("C-1"), std::string(100'000, 'x'));
    EXPECT_EQ(module->synchronizationRequests().size(), 2u);
}

TEST_F(VKDDataSynchronizationTest, QueuedActionsGoInChunksBeforeTheDataIsReplicated) {
    auto queue = daoProvider->actionQueue(false);
    for (int i = 0; i < 25; ++i)
        queue->insert(R"({"qxAction":"qxUpdate"})", R"({"qxId":)" + std::to_string(i) + "}", false,
                      false, false);
    service->dataSynchronization()->setMaxNumberOfActionsPerRequest(10);
    std::mutex mutex;
    std::vector<double> progress;
    auto observation =
        addVKDObserver<VKDClientStoreDidUpdateProgressNotification>([&](const auto& notification) {
            std::lock_guard lock(mutex);
            progress.push_back(notification.progress().value);
        });
    for (int chunk = 0; chunk < 3; ++chunk)
        module->enqueueAnswer({200, {}, S().schedule(0).text(), 0});
    module->enqueueAnswer({200, {}, S().deltaSync(1).item("qxCase", "C-1", "one").text(), 0});
    const auto status = run();
    ASSERT_EQ(status->event(), VKDClientStoreEvent::succeeded) << messageOf(status->lastError());

    const auto requests = module->synchronizationRequests();
    ASSERT_EQ(requests.size(), 4u);
    const std::size_t actions[] = {10, 10, 5};
    for (int chunk = 0; chunk < 3; ++chunk) {
        SCOPED_TRACE(chunk);
        EXPECT_EQ(requests[chunk].headers.count("Veltra-Actions-Only"), 1u);
        const auto body = json::parse(requests[chunk].body).as_object();
        EXPECT_FALSE(body.contains("clientStoreContent"));
        EXPECT_EQ(body.at("actions").as_array().size(), actions[chunk]);
    }
    // The schedule of each chunk rejected its run: the data comes with a new forwarding request.
    EXPECT_EQ(requests[3].headers.count("Veltra-Actions-Only"), 0u);
    EXPECT_EQ(requests[3].body,
              R"({"clientStoreContent":{"knownToServer":[],"new":[]},"actions":[]})");
    EXPECT_EQ(queue->getActionsCount({}), 0);
    EXPECT_EQ(content("C-1"), "one");
    std::lock_guard lock(mutex);
    // The upload batch (nothing to send) starts and completes before the engine reports.
    ASSERT_GE(progress.size(), 3u);
    EXPECT_EQ(std::vector<double>(progress.begin(), progress.begin() + 3),
              (std::vector<double>{16, 30, 34}));
    EXPECT_EQ(progress.back(), 100);
}

TEST_F(VKDDataSynchronizationTest, AnActionThatIsNotJSONFailsTheRequestAndStaysQueued) {
    daoProvider->actionQueue(false)->insert(R"({"qxAction":"qxUpdate"})", "[1]", false, false,
                                            false);
    const auto status = run();
    EXPECT_EQ(failure(status), VKDClientStoreErrorCode::internalError);
    EXPECT_EQ(messageOf(status->lastError()),
              "Building request has failed: Invalid queued action 1: its data is not a JSON "
              "object.");
    EXPECT_TRUE(module->synchronizationRequests().empty());
    EXPECT_EQ(count("SELECT count(*) FROM queue WHERE forwarded = 0"), 1);
}

// A finish that fails in the client store reaches the status with the store's own code and text,
// not as a failure of the server.
TEST_F(VKDDataSynchronizationTest, AFinishThatFailsInTheStoreReportsItsOwnCodeAndText) {
    module->enqueueAnswer({200, {}, S().fullSync(1, 1700).item("qxCase", "C-1", "one").text(), 0});
    ASSERT_EQ(run()->event(), VKDClientStoreEvent::succeeded);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !service->busy(); }));
    // The delta adds an item the store holds without removing it first.
    module->enqueueAnswer({200, {}, S().deltaSync(1).item("qxCase", "C-1", "again").text(), 0});
    const auto status = run();
    EXPECT_EQ(failure(status), VKDClientStoreErrorCode::clientDatabaseFailure);
    EXPECT_EQ(
        messageOf(status->lastError())
            .rfind("Synchronization response contains items which already exists in clientstore.",
                   0),
        0u)
        << messageOf(status->lastError());
    EXPECT_EQ(content("C-1"), "one");
}

// The session's end waits for the request under way to end: once it returns, the run has heard
// of the cancellation, and nothing of the old session's request comes later.
TEST_F(VKDDataSynchronizationTest, TheSessionsEndReturnsOnceTheRequestUnderWayHasEnded) {
    module->setGeneratedPlans(SynchronizationPlans::full(7));
    SynchronizationServerModule::Delivery lost;
    lost.holdOnArrival = true;
    module->enqueueDelivery(lost);
    const auto status = run([&] {
        ASSERT_TRUE(pumpMainQueueUntil([&] { return module->heldAnswers() == 1; }));
        service->dataSynchronization()->communicationHandler()->invalidateSession();
        EXPECT_EQ(service->dataSynchronization()->state(), VKDSynchronizationState::idle)
            << "the request was still under way";
    });
    EXPECT_NE(status->event(), VKDClientStoreEvent::succeeded);
    module->releaseHeldAnswers();
}

// A full synchronisation that fails is rejected whole: its temporary item tables and the tables
// it created are gone, and the store holds what it held before.
TEST_F(VKDDataSynchronizationTest, ARejectedFullSynchronizationLeavesNoTemporaryTables) {
    module->enqueueAnswer({200, {}, S().fullSync(1).item("qxCase", "C-0", "zero").text(), 0});
    ASSERT_EQ(run()->event(), VKDClientStoreEvent::succeeded);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !service->busy(); }));
    // One storage command more than announced fails the run after all of it was staged.
    module->enqueueAnswer(
        {200,
         {},
         S().fullSync(3)
             .item("qxCase", "C-1", "one")
             .createTable("qxCases", {R"({"name":"qxId","type":"number","isKey":true})"})
             .batchCUD("qxCases", S::upsert({"7"}))
             .item("qxCase", "C-2", "two")
             .text(),
         0});
    EXPECT_EQ(failure(run()), VKDClientStoreErrorCode::serverFailure);
    EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE type IN ('table', 'view') AND (name "
                    "LIKE '%temporary%' OR name LIKE 'temp\\_%' ESCAPE '\\' OR name LIKE "
                    "'%qxCases%')"),
              0);
    EXPECT_EQ(count("SELECT count(*) FROM schema_info"), 0);
    EXPECT_EQ(content("C-0"), "zero");
    EXPECT_EQ(content("C-1"), "<none>");
}

// A reset in the middle of a full synchronisation starts the run over. A delta that follows
// would apply to a state the store never got (the full synchronisation it answers is unfinished):
// it is refused before it changes anything, and the run starts afresh from what the store holds.
TEST_F(VKDDataSynchronizationTest, AResetEndsTheFullSynchronizationItInterrupts) {
    module->enqueueAnswer({200, {}, S().fullSync(1).item("qxCase", "C-0", "zero").text(), 0});
    ASSERT_EQ(run()->event(), VKDClientStoreEvent::succeeded);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !service->busy(); }));
    module->enqueueAnswer({200,
                           {},
                           S().fullSync(2)
                               .item("qxCase", "C-1", "one")
                               .part(S::header({{"responsePartType", "resetCommand"}}))
                               .deltaSync(1)
                               .item("qxCase", "C-2", "two")
                               .text(),
                           0});
    module->enqueueAnswer({200, {}, S().deltaSync(1).item("qxCase", "C-2", "deux").text(), 0});
    const auto status = run();
    ASSERT_EQ(status->event(), VKDClientStoreEvent::succeeded) << messageOf(status->lastError());
    EXPECT_FALSE(status->wasFullSync());
    const auto requests = module->synchronizationRequests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_TRUE(json::parse(requests[2].body).as_object().contains("clientStoreContent"))
        << "the run starts afresh with a forwarding: " << requests[2].body;
    EXPECT_EQ(content("C-0"), "zero");
    EXPECT_EQ(content("C-1"), "<none>");
    EXPECT_EQ(content("C-2"), "deux");
    EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name LIKE "
                    "'%temporary%'"),
              0);
}

// A run stopped while it finishes and a run started at once beside it: the new run's status
// tells what the new run changed, never what the stopped one wrote on its way out.
namespace {
std::function<void()> finishBegunHook;
void callFinishBegunHook(const char* point) {
    if (std::string_view(point) == "finishBegun" && finishBegunHook)
        std::exchange(finishBegunHook, nullptr)();
}
}  // namespace

TEST_F(VKDDataSynchronizationTest, ARunStartedWhileTheStoppedOneFinishesReportsOnlyItsOwnChanges) {
    module->enqueueAnswer(
        {200,
         {},
         S().fullSync(2)
             .createTable("qxCases", {R"({"name":"qxId","type":"number","isKey":true})"})
             .batchCUD("qxCases", S::upsert({"1"}))
             .text(),
         0});
    ASSERT_EQ(run()->event(), VKDClientStoreEvent::succeeded);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !service->busy(); }));
    // The stopped run changes the table; the new one finds it finished and changes nothing.
    module->enqueueAnswer(
        {200, {}, S().deltaSync(1).batchCUD("qxCases", S::upsert({"2"})).text(), 0});
    module->enqueueAnswer({200, {}, S().deltaSync(0).text(), 0});

    std::atomic<bool> restarted{false};
    // Inside the stopped run's finishing transaction, before it writes what it changed, the
    // engine is stopped and started again: the new run begins (and waits for the store)
    // meanwhile.
    finishBegunHook = [&] {
        const auto& engine = service->dataSynchronization();
        engine->stop();
        engine->start();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (engine->state() != VKDSynchronizationState::scheduled &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // A wait that ran out fails the test below.
        restarted = engine->state() == VKDSynchronizationState::scheduled;
    };
    VKDSetCheckpointHookForTesting(callFinishBegunHook);
    // The stopped run reports nothing; the start's completion hears the new run's end.
    const auto status = run();
    VKDSetCheckpointHookForTesting(nullptr);
    finishBegunHook = nullptr;
    ASSERT_TRUE(restarted.load());
    ASSERT_EQ(status->event(), VKDClientStoreEvent::succeeded) << messageOf(status->lastError());
    EXPECT_EQ(module->synchronizationRequests().size(), 3u);
    EXPECT_EQ(count("SELECT count(*) FROM qxCases WHERE qxId = 2"), 1);
    EXPECT_EQ(status->modifiedCustomTables().value_or(std::vector<std::string>{}),
              std::vector<std::string>{})
        << "the new run reports the stopped one's table";
}

namespace {

// A store of C-1 and C-2, and a delta for the next run that replaces C-1, removes C-2 and adds
// C-3.
void enqueueStoreAndDelta(SynchronizationServerModule& module) {
    module.enqueueAnswer(
        {200,
         {},
         S().fullSync(2).item("qxCase", "C-1", "one").item("qxCase", "C-2", "two").text(),
         0});
    module.enqueueAnswer({200,
                          {},
                          S().deltaSync(4)
                              .removeItem("qxCase", "C-1")
                              .item("qxCase", "C-1", "uno")
                              .removeItem("qxCase", "C-2")
                              .item("qxCase", "C-3", "three")
                              .text(),
                          0});
}

bool waitFor(const std::function<bool()>& holds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!holds()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::string logOf(const CapturingOSLogSink& sink) {
    std::string log;
    for (const auto& message : sink.messages(OSLogEntry::Source::osLog))
        log += message + "\n";
    return log;
}

}  // namespace

// The store closes (as the application ends) while a run finishes: the close waits for the
// finish, whose changes the store then holds once, and the next run goes on from them.
TEST_F(VKDDataSynchronizationTest, TheStoresCloseWaitsForAFinishUnderWay) {
    enqueueStoreAndDelta(*module);
    ASSERT_EQ(run()->event(), VKDClientStoreEvent::succeeded);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !service->busy(); }));

    struct Finish {
        std::atomic<bool> begun{false};
        std::atomic<bool> sawTheClose{false};
        std::atomic<bool> goneOn{false};
    };
    const auto finish = std::make_shared<Finish>();
    // Inside the finish's transaction: it goes on once the store has begun to close.
    finishBegunHook = [finish, pool = pool] {
        finish->begun = true;
        finish->sawTheClose = waitFor([&] { return !pool->isOpened(); });
        finish->goneOn = true;
    };
    VKDSetCheckpointHookForTesting(callFinishBegunHook);
    auto sink = CapturingOSLogSink::install();
    const auto status = run([&] {
        ASSERT_TRUE(pumpMainQueueUntil([&] { return finish->begun.load(); }));
        pool->close();
    });
    VKDSetCheckpointHookForTesting(nullptr);
    finishBegunHook = nullptr;
    ASSERT_TRUE(finish->goneOn.load());
    const auto log = logOf(*sink);
    sink->uninstall();
    EXPECT_TRUE(finish->sawTheClose.load());
    EXPECT_EQ(status->event(), VKDClientStoreEvent::succeeded) << messageOf(status->lastError());
    EXPECT_EQ(log.find("Finishing soft transactions failed"), std::string::npos) << log;
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !service->busy(); }));

    // The next start opens the store again.
    pool->open();
    EXPECT_EQ(content("C-1"), "uno");
    EXPECT_EQ(content("C-2"), "<none>");
    EXPECT_EQ(content("C-3"), "three");
    EXPECT_EQ(count("SELECT count(*) FROM offline_storage WHERE softflag != 0"), 0);
    module->enqueueAnswer({200, {}, S().deltaSync(0).text(), 0});
    const auto next = run();
    ASSERT_EQ(next->event(), VKDClientStoreEvent::succeeded) << messageOf(next->lastError());
    EXPECT_EQ(module->synchronizationRequests().size(), 3u);
    EXPECT_EQ(content("C-1"), "uno");
    EXPECT_EQ(count("SELECT count(*) FROM offline_storage WHERE handle IN ('C-1', 'C-3')"), 2);
}

// The store closes under a finish that it does not wait for (the application ended on the
// finishing thread itself): the finish keeps nothing and says so without an error, and the next
// run finishes it, without asking the server again, once.
TEST_F(VKDDataSynchronizationTest, AFinishTheStoresCloseInterruptsIsLoggedAsSuchAndRedone) {
    enqueueStoreAndDelta(*module);
    ASSERT_EQ(run()->event(), VKDClientStoreEvent::succeeded);
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !service->busy(); }));

    std::atomic<bool> closed{false};
    finishBegunHook = [&] {
        service->stopForTermination();
        pool->close();
        closed = true;
    };
    VKDSetCheckpointHookForTesting(callFinishBegunHook);
    auto sink = CapturingOSLogSink::install();
    service->start();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return closed.load(); }));
    VKDSetCheckpointHookForTesting(nullptr);
    finishBegunHook = nullptr;
    const bool said = sink->waitForEntry([](const OSLogEntry& entry) {
        return entry.message.find("Finishing soft transactions was interrupted") !=
               std::string::npos;
    });
    drainService();
    ASSERT_TRUE(pumpMainQueueUntil([&] { return !service->busy(); }));
    const auto log = logOf(*sink);
    sink->uninstall();
    EXPECT_TRUE(said) << log;
    EXPECT_EQ(log.find("Finishing soft transactions failed"), std::string::npos) << log;
    EXPECT_EQ(log.find("Data Synchronization failed"), std::string::npos) << log;

    pool->open();
    // The old C-1 is still the live one.
    EXPECT_EQ(count("SELECT count(*) FROM offline_storage WHERE handle = 'C-1' AND content = 'one' "
                    "AND softflag IN (0, 1)"),
              1);
    const auto status = run();
    ASSERT_EQ(status->event(), VKDClientStoreEvent::succeeded) << messageOf(status->lastError());
    EXPECT_EQ(module->synchronizationRequests().size(), 2u);
    EXPECT_EQ(content("C-1"), "uno");
    EXPECT_EQ(content("C-2"), "<none>");
    EXPECT_EQ(content("C-3"), "three");
    EXPECT_EQ(count("SELECT count(*) FROM offline_storage WHERE handle IN ('C-1', 'C-3')"), 2);
    EXPECT_EQ(count("SELECT count(*) FROM offline_storage WHERE softflag != 0"), 0);
}

// A definition the server sends again (a server that answers a continuation with parts the run
// had already staged) stays one definition: a custom table has one per soft flag.
TEST_F(VKDDataSynchronizationTest, ATableCreatedTwiceInOneResponseHasOneDefinition) {
    const std::string column = R"({"name":"qxId","type":"number","isKey":true})";
    module->enqueueAnswer({200,
                           {},
                           S().fullSync(3)
                               .createTable("qxCases", {column})
                               .createTable("qxCases", {column})
                               .batchCUD("qxCases", S::upsert({"7"}))
                               .text(),
                           0});
    const auto status = run();
    ASSERT_EQ(status->event(), VKDClientStoreEvent::succeeded) << messageOf(status->lastError());
    EXPECT_EQ(count("SELECT count(*) FROM schema_info WHERE tableName = 'qxCases'"), 1);
    EXPECT_EQ(count("SELECT qxId FROM qxCases"), 7);
}

namespace {

// A hook that ends the "process" at the first deletion of a finish, after its commit: what the
// process knew of the files to delete goes with it (a fresh file system takes the place of the
// one deleting them), and the failure stands for its end.
void endAtFileApply(const char* point) {
    if (std::string_view(point) != "fileApply")
        return;
    VKDClientStoreFileManager::setTransactionalFileSystem(
        std::make_shared<VKDClientStoreTransactionalFileSystem>());
    throw VKDClientStoreError::create("The process ended here.",
                                      VKDClientStoreErrorCode::internalError);
}

}  // namespace

// A crash inside a file's write leaves its partial file; the run that continues the cut one
// starts where the clean-up at the store's start skipped (a run was in progress), and once it
// ends nothing of the crash is left.
TEST_F(VKDDataSynchronizationTest, ThePartialFileOfAWriteCutByACrashGoesWithTheRunThatContinues) {
    VKDSynchronizationStorageManager storage(daoProvider);
    storage.synchronizationInfo();
    storage.reinitializeSynchronizationInfo();
    const auto root = VKDClientStoreFileManager::fileSystem()->rootDirectory();
    std::filesystem::create_directories(root);
    const auto partial = root / ".veltra-partial-qxCutByACrash01";
    std::ofstream(partial) << "half of a file";
    module->enqueueAnswer({200, {}, S().fullSync(1).item("qxCase", "C-1", "one").text(), 0});
    const auto status = run();
    ASSERT_EQ(status->event(), VKDClientStoreEvent::succeeded) << messageOf(status->lastError());
    EXPECT_FALSE(std::filesystem::exists(partial));
    EXPECT_EQ(storeLeftovers(*daoProvider), std::vector<std::string>{});
}

// A delta committed, and the process ended before the files it dropped were deleted: the next
// run deletes them before anything else, also when no clean-up ran at a start in between.
TEST_F(VKDDataSynchronizationTest, TheFilesACommittedDeltaDroppedGoWithTheNextRun) {
    module->enqueueAnswer({200,
                           {},
                           S().fullSync(2)
                               .binaryItem("qxFile", "F-1", base64Encode({'p', 'd', 'f', '!'}),
                                           {{"fileExtension", "pdf"}})
                               .binaryItem("qxFile", "F-2", base64Encode({'p', 'n', 'g', '!'}),
                                           {{"fileExtension", "png"}})
                               .text(),
                           0});
    ASSERT_EQ(run()->event(), VKDClientStoreEvent::succeeded);
    module->enqueueAnswer(
        {200,
         {},
         S().deltaSync(2).removeItem("qxFile", "F-1").removeItem("qxFile", "F-2").text(),
         0});
    VKDSetCheckpointHookForTesting(endAtFileApply);
    run();
    VKDSetCheckpointHookForTesting(nullptr);
    ASSERT_EQ(count("SELECT count(*) FROM offline_storage WHERE type = 'qxFile'"), 0)
        << "the delta was not committed";
    ASSERT_EQ(storeLeftovers(*daoProvider).size(), 2u) << "the files went already";

    module->enqueueAnswer({200, {}, S().deltaSync(0).text(), 0});
    const auto status = run();
    ASSERT_EQ(status->event(), VKDClientStoreEvent::succeeded) << messageOf(status->lastError());
    EXPECT_EQ(storeLeftovers(*daoProvider), std::vector<std::string>{});
    EXPECT_EQ(daoProvider->info(false)->pendingFileDeletions(), std::set<std::string>{});
}

// The scheduling step fails on the store's own disk (the staged file of the cut run cannot be
// deleted when an action waits and the run must start over): the run fails with the cause's
// code and text behind "Error while scheduling synchronization: ", and nothing is sent.
TEST_F(VKDDataSynchronizationTest, AFailureOfTheSchedulingStepFailsTheRunWithItsCausesCode) {
    auto cut = S().fullSync(2)
                   .binaryItem("qxFile", "F-1", base64Encode({'p', 'd', 'f', '!'}),
                               {{"fileExtension", "pdf"}})
                   .item("qxCase", "C-2", "0123456789")
                   .text();
    cut.resize(cut.size() - 4);
    module->enqueueAnswer({200, {}, cut, 0});
    ASSERT_EQ(failure(run()), VKDClientStoreErrorCode::networkFailure);
    ASSERT_EQ(count("SELECT count(*) FROM offline_storage_referenced_files_temporary"), 1);
    daoProvider->actionQueue(false)->insert(R"({"qxAction":"qxUpdate"})", R"({"qxId":1})", false,
                                            false, false);
    const auto before = module->synchronizationRequests().size();
    const auto root = VKDClientStoreFileManager::fileSystem()->rootDirectory();
    VKDClientStoreStatusPtr status;
    {
        const ScriptedFileSystemCalls failing([&](auto& calls) {
            calls.onUnlink = [root](const char* path) {
                if (std::filesystem::path(path).parent_path() != root)
                    return ::unlink(path);
                errno = EIO;
                return -1;
            };
        });
        status = run();
    }
    EXPECT_EQ(failure(status), VKDClientStoreErrorCode::clientDatabaseFailure)
        << messageOf(status->lastError());
    const auto message = messageOf(status->lastError());
    EXPECT_TRUE(message.starts_with("Error while scheduling synchronization: ")) << message;
    EXPECT_NE(message.find(std::strerror(EIO)), std::string::npos) << message;
    EXPECT_EQ(module->synchronizationRequests().size(), before);
}
