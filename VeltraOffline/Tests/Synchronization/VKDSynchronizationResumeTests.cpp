// Whole runs against generated streams: a stream cut anywhere is continued by the next runs and
// leaves the store exactly as an uninterrupted run does.

#include <boost/json/parse.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Platform/Foundation/ApplicationHome.h"
#include "TestSupport/ParamName.h"
#include "TestSupport/ProgramProcess.h"
#include "TestSupport/TestLabels.h"
#include "VeltraOffline/Sources/Database/VKDCheckpoints.h"
#include "VeltraOffline/Sources/Synchronization/VKDSynchronizationStorageManager.h"
#include "VeltraOffline/StoreDump/StoreDump.h"
#include "VeltraOffline/Tests/Synchronization/SynchronizationPlans.h"
#include "VeltraOffline/Tests/Synchronization/SynchronizationServiceTestSupport.h"

namespace {

using SynchronizationResumeTest = SynchronizationServiceTest;
VELTRA_FIXTURE_STARTS_SERVERS(SynchronizationResumeTest);

// What veltra-store-dump, beside this executable, writes for the test's home.
std::string dumpOfHome() {
    const auto tool =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "veltra-store-dump";
    const auto file = ApplicationHome::temporaryDirectory() / "store-dump.txt";
    ProgramProcess dump(tool, {"--output", file.string()});
    EXPECT_EQ(dump.wait(std::chrono::seconds(60)), 0) << tool << ":\n" << dump.output();
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// Another process reads the store of the same home into the same dump: a program's store can be
// compared with another's.
TEST_F(SynchronizationResumeTest, TheDumpToolReadsTheStoreOfItsHomeAsItsWriterDoes) {
    const auto plan = SynchronizationPlans::full(3);
    module->setGeneratedPlans(plan, plan);
    const auto status = run();
    ASSERT_EQ(status->event(), VKDClientStoreEvent::succeeded) << messageOf(status->lastError());
    const auto expected = canonicalStoreDump(*daoProvider);
    ASSERT_NE(expected.find("== files\n"), std::string::npos);
    EXPECT_EQ(dumpOfHome(), expected);
}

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
// the next start continues a run the server does not know. Whether the server answers that with
// a reset or with an error, the run starts afresh in the same start, and the action the lost
// request carried goes again.
TEST_F(SynchronizationResumeTest, ARunWhoseFirstRequestWasLostStartsAfreshAndItsActionsGoAgain) {
    using Unknown = SynchronizationServerModule::UnknownContinuation;
    module->setGeneratedPlans(SynchronizationPlans::full(7), SynchronizationPlans::delta(7));
    for (const auto answer : {Unknown::reset, Unknown::error}) {
        SCOPED_TRACE(answer == Unknown::reset ? "answered with a reset" : "answered with 500");
        module->setUnknownContinuationAnswer(answer);
        const auto before = module->synchronizationRequests().size();
        auto queue = daoProvider->actionQueue(false);
        queue->insert(R"({"qxAction":"qxUpdate"})", R"({"qxId":1})", false, false, false);
        // The store as the lost request left it: its run's id stored, the action locked for it.
        VKDSynchronizationStorageManager storage(daoProvider);
        storage.synchronizationInfo();
        storage.reinitializeSynchronizationInfo();
        queue->lockActions(std::nullopt);

        const auto status = run();
        ASSERT_EQ(status->event(), VKDClientStoreEvent::succeeded)
            << messageOf(status->lastError());
        ASSERT_TRUE(pumpMainQueueUntil([&] { return !service->busy(); }));
        const auto requests = module->synchronizationRequests();
        ASSERT_GE(requests.size(), before + 2);
        EXPECT_FALSE(boost::json::parse(requests[before].body).as_object().contains("actions"))
            << "the first request continues";
        const auto last = boost::json::parse(requests.back().body).as_object();
        ASSERT_TRUE(last.contains("actions")) << requests.back().body;
        EXPECT_EQ(last.at("actions").as_array().size(), 1u);
        EXPECT_EQ(count("SELECT count(*) FROM queue"), 0);
        EXPECT_NE(canonicalStoreDump(*daoProvider).find("CLASS-MAP"), std::string::npos);
        EXPECT_EQ(storeLeftovers(*daoProvider), std::vector<std::string>{});
    }
}

// The continuation of a run the server never heard of is answered with a reset and the run
// afresh. A stream cut after the reset is continued as that run: begun anew instead, the next run
// would leave what the cut one staged behind and take its start for the store's.
TEST_F(SynchronizationResumeTest, ARunStartedOverByAResetIsContinuedAfterACut) {
    module->setGeneratedPlans(SynchronizationPlans::full(7));
    // The store as a lost first request left it: its run's id stored.
    VKDSynchronizationStorageManager storage(daoProvider);
    storage.synchronizationInfo();
    const auto id = storage.reinitializeSynchronizationInfo().synchronizationId;
    ASSERT_TRUE(id);
    // After the reset, the response's start and some of its items: the stream waits until the
    // store has committed items of the run begun anew, and is cut then.
    module->enqueueDelivery({16 * 1024, 150'000, 150'001, {}});
    ASSERT_EQ(failure(run([&] { releaseOnceItemsAreStaged(); })),
              VKDClientStoreErrorCode::networkFailure);

    const auto status = run();
    ASSERT_EQ(status->event(), VKDClientStoreEvent::succeeded) << messageOf(status->lastError());
    const auto requests = module->synchronizationRequests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests)
        EXPECT_EQ(request.headers.at("Veltra-Synchronization-Id"), *id);
    EXPECT_NE(requests.back().body.find("numberOfItemsCompleted"), std::string::npos)
        << requests.back().body;
    const auto dump = canonicalStoreDump(*daoProvider);
    EXPECT_NE(dump.find("C-199"), std::string::npos);
    EXPECT_NE(dump.find("CLASS-MAP"), std::string::npos);
    EXPECT_EQ(storeLeftovers(*daoProvider), std::vector<std::string>{});
}

namespace {

using Unknown = SynchronizationServerModule::UnknownContinuation;

// Where the first full synchronisation is cut, and how the server that has since forgotten the
// run answers its continuation.
struct ForgottenRunCase {
    const char* text;
    // Where the cut falls in the stream's text; null: before the first part commits, at `ends`.
    std::size_t (*cut)(const std::string& stream);
    Unknown answer;
    bool serverHasDelta;
    enum class Ends { inTheStream, beforeTheRequestIsSent, beforeTheFirstPartCommits };
    Ends ends = Ends::inTheStream;

    friend void PrintTo(const ForgottenRunCase& c, std::ostream* out) { *out << c.text; }
};
using Ends = ForgottenRunCase::Ends;

std::size_t inTheFirstItems(const std::string&) {
    return 40'000;
}

// Half way through the records of the first batchCUD part.
std::size_t inABatch(const std::string& stream) {
    const auto batch = stream.find("\"batchCUD\"");
    const auto next = stream.find("responsePartType", batch + 20);
    return batch + (next - batch) / 2;
}

// Just after the search configuration: only the last item group is still to come.
std::size_t atTheLastItems(const std::string& stream) {
    return stream.find("SearchConfiguration") + 2'000;
}

// The first part arrived whole and the connection goes as it is being committed: the process
// ended there leaves the same store.
void cutAsTheFirstPartCommits(const char* point) {
    if (std::string_view(point) == "startParams")
        throw VKDClientStoreError::create("The connection was cut as the first part committed.",
                                          VKDClientStoreErrorCode::networkFailure);
}

class ForgottenFirstSynchronizationTest : public SynchronizationServiceTest,
                                          public ::testing::WithParamInterface<ForgottenRunCase> {};
VELTRA_FIXTURE_STARTS_SERVERS(ForgottenFirstSynchronizationTest);

}  // namespace

// A first full synchronisation cut mid-way, whose server restarts and forgets the run: however
// the server answers the continuation (a reset and a full synchronisation, a reset and an empty
// delta or one with changes, 500), the run that succeeds leaves the whole of the server's state,
// as a full synchronisation over it does. The continuation never claims the cut run's stamp,
// which the store does not hold.
TEST_P(ForgottenFirstSynchronizationTest, TheRunThatSucceedsLeavesTheWholeStore) {
    const auto& parameter = GetParam();
    const auto plan = SynchronizationPlans::full(7);
    module->setGeneratedPlans(plan, parameter.serverHasDelta
                                        ? std::optional(SynchronizationPlans::delta(7))
                                        : std::nullopt);
    module->setUnknownContinuationAnswer(parameter.answer);
    if (parameter.ends == Ends::beforeTheRequestIsSent) {
        // The store as a process ended on its way to send the first request left it: its run's
        // id stored, nothing of the run staged.
        VKDSynchronizationStorageManager storage(daoProvider);
        storage.synchronizationInfo();
        storage.reinitializeSynchronizationInfo();
    } else if (parameter.ends == Ends::beforeTheFirstPartCommits) {
        VKDSetCheckpointHookForTesting(cutAsTheFirstPartCommits);
        const auto first = run();
        VKDSetCheckpointHookForTesting(nullptr);
        ASSERT_EQ(failure(first), VKDClientStoreErrorCode::networkFailure)
            << messageOf(first->lastError());
        ASSERT_EQ(count("SELECT lastSyncType FROM synchronizationinfo WHERE id = 1"), 0)
            << "the first part committed";
    } else {
        const auto cut = parameter.cut(SynchronizationGenerator::text(plan));
        // The stream waits just before its cut until the store has committed items of the run:
        // cut at once, the cut could reach the client before it had read what came before.
        module->enqueueDelivery({16 * 1024, cut - 1, cut, {}});
        ASSERT_EQ(failure(run([&] { releaseOnceItemsAreStaged(); })),
                  VKDClientStoreErrorCode::networkFailure);
    }

    module->forgetRuns();
    const auto before = module->synchronizationRequests().size();
    auto status = run();
    ASSERT_EQ(status->event(), VKDClientStoreEvent::succeeded) << messageOf(status->lastError());
    const auto requests = module->synchronizationRequests();
    ASSERT_GT(requests.size(), before);
    const auto continuation = boost::json::parse(requests[before].body).as_object();
    EXPECT_FALSE(continuation.contains("clientStoreContent")) << "not a continuation";
    // Before the first part committed, the store has no place in the response to name.
    EXPECT_EQ(continuation.contains("numberOfItemsCompleted"), parameter.ends == Ends::inTheStream)
        << requests[before].body;
    EXPECT_FALSE(continuation.contains("accessGroupVersionTimestamp") ||
                 continuation.contains("smartStamp"))
        << "the continuation claims a stamp the store does not hold: " << requests[before].body;
    const auto dump = canonicalStoreDump(*daoProvider);
    EXPECT_EQ(storeLeftovers(*daoProvider), std::vector<std::string>{});

    // The oracle: a full synchronisation over the store.
    module->setGeneratedPlans(plan, plan);
    status = run();
    ASSERT_EQ(status->event(), VKDClientStoreEvent::succeeded) << messageOf(status->lastError());
    const auto whole = canonicalStoreDump(*daoProvider);
    ASSERT_NE(whole.find("CLASS-MAP"), std::string::npos);
    EXPECT_TRUE(dump == whole) << "the store after the forgotten run is not the server's state ("
                               << dump.size() << " bytes of dump against " << whole.size() << ")";
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, ForgottenFirstSynchronizationTest,
    ::testing::Values(
        ForgottenRunCase{"in the first items, reset and the plan by stamp", inTheFirstItems,
                         Unknown::reset, false},
        ForgottenRunCase{"in a batch, reset and the plan by stamp", inABatch, Unknown::reset, true},
        ForgottenRunCase{"at the last items, reset and the plan by stamp", atTheLastItems,
                         Unknown::reset, false},
        ForgottenRunCase{"in the first items, reset and an empty delta", inTheFirstItems,
                         Unknown::resetToDelta, false},
        ForgottenRunCase{"in a batch, reset and an empty delta", inABatch, Unknown::resetToDelta,
                         false},
        ForgottenRunCase{"in the first items, reset and a delta", inTheFirstItems,
                         Unknown::resetToDelta, true},
        ForgottenRunCase{"in a batch, reset and a delta", inABatch, Unknown::resetToDelta, true},
        ForgottenRunCase{"at the last items, reset and a delta", atTheLastItems,
                         Unknown::resetToDelta, true},
        ForgottenRunCase{"in the first items, 500", inTheFirstItems, Unknown::error, false},
        ForgottenRunCase{"in a batch, 500", inABatch, Unknown::error, true},
        ForgottenRunCase{"before the request is sent, reset and the plan by stamp", nullptr,
                         Unknown::reset, false, Ends::beforeTheRequestIsSent},
        ForgottenRunCase{"before the request is sent, reset and an empty delta", nullptr,
                         Unknown::resetToDelta, false, Ends::beforeTheRequestIsSent},
        ForgottenRunCase{"before the request is sent, an empty delta", nullptr, Unknown::delta,
                         false, Ends::beforeTheRequestIsSent},
        ForgottenRunCase{"before the request is sent, reset and a delta", nullptr,
                         Unknown::resetToDelta, true, Ends::beforeTheRequestIsSent},
        ForgottenRunCase{"before the first part commits, reset and an empty delta", nullptr,
                         Unknown::resetToDelta, false, Ends::beforeTheFirstPartCommits},
        ForgottenRunCase{"before the first part commits, an empty delta", nullptr, Unknown::delta,
                         false, Ends::beforeTheFirstPartCommits},
        ForgottenRunCase{"before the first part commits, reset and a delta", nullptr,
                         Unknown::resetToDelta, true, Ends::beforeTheFirstPartCommits}),
    veltra::testing::paramNameBy(&ForgottenRunCase::text));

// A run whose first part never committed (the process ended as it did) is continued as the kind
// of run it can only be: a first one as a full synchronisation, one over a store that holds a
// full synchronisation as the delta it asked for. The server, which knows the run, answers the
// continuation with its response again, and the store takes it whole in that one request, as an
// uninterrupted run leaves it.
TEST_F(SynchronizationResumeTest, ARunCutAsItsFirstPartCommittedIsContinuedAsTheRunItWas) {
    const auto plan = SynchronizationPlans::full(7);
    struct Case {
        const char* name;
        bool overAFullOne;
    } cases[] = {{"a first run", false}, {"a delta", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        module->setGeneratedPlans(plan, SynchronizationPlans::delta(7));
        // The first row leaves the full synchronisation that the second one goes over.
        ASSERT_EQ(
            count("SELECT count(*) FROM synchronizationinfo WHERE id = 0 AND smartStamp != 0"),
            c.overAFullOne ? 1 : 0);
        VKDSetCheckpointHookForTesting(cutAsTheFirstPartCommits);
        const auto cut = run();
        VKDSetCheckpointHookForTesting(nullptr);
        ASSERT_EQ(failure(cut), VKDClientStoreErrorCode::networkFailure)
            << messageOf(cut->lastError());

        const auto before = module->synchronizationRequests().size();
        auto status = run();
        ASSERT_EQ(status->event(), VKDClientStoreEvent::succeeded)
            << messageOf(status->lastError());
        const auto requests = module->synchronizationRequests();
        ASSERT_EQ(requests.size(), before + 1) << "the run started afresh";
        EXPECT_FALSE(
            boost::json::parse(requests.back().body).as_object().contains("clientStoreContent"))
            << "not a continuation: " << requests.back().body;
        EXPECT_EQ(
            count("SELECT count(*) FROM offline_storage WHERE handle = 'C-200' AND softflag = 0"),
            c.overAFullOne ? 1 : 0);
        const auto continued = canonicalStoreDump(*daoProvider);
        EXPECT_NE(continued.find("CLASS-MAP"), std::string::npos);
        EXPECT_EQ(storeLeftovers(*daoProvider), std::vector<std::string>{});
        if (c.overAFullOne)
            continue;
        // The oracle: a full synchronisation over the store.
        module->setGeneratedPlans(plan, plan);
        status = run();
        ASSERT_EQ(status->event(), VKDClientStoreEvent::succeeded)
            << messageOf(status->lastError());
        const auto whole = canonicalStoreDump(*daoProvider);
        EXPECT_TRUE(continued == whole)
            << continued.size() << " bytes of dump against " << whole.size();
    }
}

// A store that committed its full synchronisation under a version that kept no mark of it (its
// stamp is the only sign) holds one all the same: the server's delta is taken, not refused.
TEST_F(SynchronizationResumeTest, AStoreCommittedBeforeItsFullSynchronizationWasMarkedTakesADelta) {
    module->setGeneratedPlans(SynchronizationPlans::full(7), SynchronizationPlans::delta(7));
    auto status = run();
    ASSERT_EQ(status->event(), VKDClientStoreEvent::succeeded) << messageOf(status->lastError());
    ASSERT_NE(count("SELECT smartStamp FROM synchronizationinfo WHERE id = 0"), 0);
    daoProvider->connection(false)->exec("UPDATE synchronizationinfo SET lastSyncType = 0;");

    const auto before = module->synchronizationRequests().size();
    status = run();
    ASSERT_EQ(status->event(), VKDClientStoreEvent::succeeded) << messageOf(status->lastError());
    EXPECT_EQ(module->synchronizationRequests().size(), before + 1) << "the delta was refused";
    EXPECT_EQ(count("SELECT count(*) FROM offline_storage WHERE handle = 'C-200' AND softflag = 0"),
              1);
    EXPECT_EQ(storeLeftovers(*daoProvider), std::vector<std::string>{});
}

// A server that answers every run with a delta, the store holding no full synchronisation: each
// run refuses it before it changes anything, starts afresh once and then fails with the
// refusal's code and text.
TEST_F(SynchronizationResumeTest, AServerThatAnswersEveryRunWithADeltaIsRefusedOnceARun) {
    auto plan = SynchronizationPlans::delta(7);
    module->setGeneratedPlans(plan, plan);
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        const auto before = module->synchronizationRequests().size();
        const auto status = run();
        ASSERT_EQ(failure(status), VKDClientStoreErrorCode::serverFailure)
            << messageOf(status->lastError());
        EXPECT_NE(messageOf(status->lastError()).find("with a delta"), std::string::npos)
            << messageOf(status->lastError());
        EXPECT_EQ(module->synchronizationRequests().size(), before + 2);
        EXPECT_EQ(count("SELECT count(*) FROM offline_storage"), 0);
        EXPECT_EQ(count("SELECT count(*) FROM schema_info"), 0);
        EXPECT_EQ(storeLeftovers(*daoProvider), std::vector<std::string>{});
    }
}
