// Preparing a 100,000-row data page (download from a loopback server, JSON paths, ICU number
// formatting, FTS5 inserts into the encrypted list cache) beside a raw Boost.JSON parse of the same
// body and prepared FTS5 inserts in one transaction; and one keystroke's count and first page
// through the store beside the same statements by hand.

#include <benchmark/benchmark.h>

#include <boost/json.hpp>

#include <cstdio>
#include <memory>
#include <string>

#include "InstructionCounts.h"
#include "Listing.h"
#include "LoopbackServer/DataPageServerModule.h"
#include "LoopbackServer/LocalServer.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/URLLoading/URLSessionConfiguration.h"
#include "SideBySide.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/TemporaryHome.h"
#include "UncodedSession.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/DatapageOperations.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/DatapageStore.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/DeviceLocale.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationQueue.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteConnection.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteStatement.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"

namespace {

constexpr std::size_t kRows = 100'000;
constexpr const char* kPage = "qxCustomers";

struct Environment {
    TemporaryHome home;
    LocalServer server;
    std::shared_ptr<DataPageServerModule> pages =
        std::make_shared<DataPageServerModule>("/kx/KXRestService");
    std::shared_ptr<VKTHTTPSession> session = makeUncodedSession();
    std::shared_ptr<VKTOperationQueue> queue = VKTOperationQueue::make();
    std::string body = DataPageServerModule::rowsBody(kRows);

    Environment() {
        pages->setPage(kPage, body);
        server.install(pages);
        VKTVeltra::shared()->setServerURL(URL::make(server.url("/kx")));
    }
};

// Made by the first benchmark that needs it, gone at the end of the program (leaveNothingBehind).
std::unique_ptr<Environment>& sharedEnvironment() {
    static std::unique_ptr<Environment> shared;
    return shared;
}

Environment& environment() {
    auto& shared = sharedEnvironment();
    if (!shared)
        shared = std::make_unique<Environment>();
    return *shared;
}

DataMapping mapping() {
    return DataMapping{{"qxName"},
                       std::vector<DataMapping::Component>{{"qxCity"}, {"qxDate"}},
                       "qxIcon",
                       DataMapping::Component{"qxAmount", ListFieldContentType::decimal}};
}

std::shared_ptr<DatapageStore> prepare() {
    auto& env = environment();
    auto operation = PrepareRemoteDatapageOperation::make(kPage, mapping(), env.session);
    env.queue->addOperation(operation);
    pumpMainQueueUntil([&] { return operation->isFinished(); }, std::chrono::minutes(5));
    const auto result = operation->result();
    return result && result->isSuccess() ? result->value() : nullptr;
}

void BM_PrepareDatapage(benchmark::State& state) {
    for (auto _ : state) {
        if (!prepare())
            state.SkipWithError("preparation failed");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRows));
}
// One preparation a repetition, the repetitions of both sides in random interleaving: a
// preparation takes over a second, in which a neighbour's load comes and goes.
constexpr int kPrepareRepetitions = 7;
BENCHMARK(BM_PrepareDatapage)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(kPrepareRepetitions);

std::string text(const boost::json::object& row, const char* key) {
    const auto found = row.find(key);
    return found != row.end() && found->value().is_string()
               ? std::string(found->value().get_string())
               : std::string();
}

void BM_RawParseAndInserts(benchmark::State& state) {
    auto& env = environment();
    auto connection = VKTSQLiteConnection::encrypted(
        env.home.root() / "raw.db", "qxRawBench",
        VKTSQLiteConnection::OpenFlags{VKTSQLiteConnection::OpenFlag::create,
                                       VKTSQLiteConnection::OpenFlag::readwrite});
    for (auto _ : state) {
        const auto json = boost::json::parse(env.body);
        connection->exec("BEGIN;");
        connection->exec("DROP TABLE IF EXISTS raw;");
        connection->exec(
            "CREATE VIRTUAL TABLE raw USING fts5(title, description, status, "
            "icon_id UNINDEXED, user_info, prefix='1 2');");
        auto insert = connection->prepare("INSERT INTO raw VALUES (?, ?, ?, ?, ?);");
        for (const auto& element : json.at("qxResults").as_array()) {
            const auto& row = element.as_object();
            insert->bind(text(row, "qxName"), 1);
            insert->bind(text(row, "qxCity") + " \u00b7 " + text(row, "qxDate"), 2);
            insert->bind(text(row, "qxAmount"), 3);
            insert->bind(text(row, "qxIcon"), 4);
            insert->bind(boost::json::serialize(row), 5);
            insert->step();
            insert->reset(true);
        }
        insert.reset();
        connection->exec("COMMIT;");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRows));
}
BENCHMARK(BM_RawParseAndInserts)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(kPrepareRepetitions);

std::shared_ptr<DatapageStore>& preparedStore() {
    static std::shared_ptr<DatapageStore> store = prepare();
    return store;
}

constexpr const char* kPhrase = "qx item 123";

void BM_KeystrokeThroughStore(benchmark::State& state) {
    auto store = preparedStore();
    ListCountQuery count;
    count.searchPhrase = kPhrase;
    ListDataQuery first;
    first.searchPhrase = kPhrase;
    first.itemsRange = {0, 26};
    for (auto _ : state) {
        sidebyside::Collecting counted;
        benchmark::DoNotOptimize(store->count(count));
        benchmark::DoNotOptimize(store->fetch(first));
    }
}
// Repeated in random interleaving with the statements by hand.
constexpr int kKeystrokeRepetitions = 15;
BENCHMARK(BM_KeystrokeThroughStore)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(kKeystrokeRepetitions);

void BM_KeystrokeByHand(benchmark::State& state) {
    auto store = std::dynamic_pointer_cast<LocalDatapageStore>(preparedStore());
    const auto table = store->tableName();
    const auto match = *ListQuery::matchExpression(std::string(kPhrase));
    auto& coordinator = ListsDatabaseCoordinator::shared();
    for (auto _ : state) {
        sidebyside::Collecting counted;
        coordinator.withReadConnection([&](VKTSQLiteConnection& connection) {
            auto count = connection.prepare("SELECT COUNT(*) FROM " + table + " WHERE " + table +
                                            " MATCH ?;");
            count->bind(match, 1);
            count->step();
            benchmark::DoNotOptimize(count->column<std::int64_t>(0));
            auto rows = connection.prepare(
                "SELECT title, description, status, icon_id, "
                "user_info FROM " +
                table + " WHERE " + table + " MATCH ? LIMIT ? OFFSET ?;");
            rows->bind(match, 1);
            rows->bind(26, 2);
            rows->bind(0, 3);
            std::vector<std::optional<std::string>> values;
            while (rows->step()) {
                for (int column = 0; column < 5; ++column)
                    values.push_back(rows->column<std::optional<std::string>>(column));
            }
            benchmark::DoNotOptimize(values);
        });
    }
}
BENCHMARK(BM_KeystrokeByHand)->Unit(benchmark::kMicrosecond)->Repetitions(kKeystrokeRepetitions);

// The home goes with the program: the list cache closes and deletes its files now, the store and
// the session let go, and the folder, where the process-wide log keeps its database open and
// watched to the program's end, goes once the program has ended (deleted before, it had the log
// re-create its database there at once).
void leaveNothingBehind() {
    if (!sharedEnvironment())
        return;
    preparedStore().reset();
    ListsDatabaseCoordinator::shared().removeStorage();
    sharedEnvironment()->home.removeAtProcessEnd();
    sharedEnvironment().reset();
}

}  // namespace

int main(int argc, char** argv) {
    // No count of instructions beside the times: a preparation's work is spread over the
    // loopback server's, the session's and the operation queue's threads, and a keystroke needs
    // a prepared page of 100,000 rows first, which callgrind takes minutes over.
    instructioncounts::wantedFromArguments(argc, argv);
    if (listing::requested(argc, argv))
        return listing::list(argc, argv);
    DeviceLocale::setCurrent("en_US", "UTC");
    TimeReporter reporter;
    if (!sidebyside::runInterleaved(argc, argv, reporter))
        return 1;
    const double prepared = sidebyside::seconds(reporter, "BM_PrepareDatapage");
    const double raw = sidebyside::seconds(reporter, "BM_RawParseAndInserts");
    if (prepared > 0 && raw > 0) {
        std::printf(
            "Preparing %zu rows: %s; raw parse and inserts: %s (medians of %d "
            "interleaved repetitions)\n",
            kRows, sidebyside::milliseconds(prepared, 0).c_str(),
            sidebyside::milliseconds(raw, 0).c_str(), kPrepareRepetitions);
    }
    sidebyside::printRatio("preparation against raw parse and inserts", prepared / raw,
                           sidebyside::Goal::atMost(1.5));
    const double store = sidebyside::seconds(reporter, "BM_KeystrokeThroughStore");
    const double byHand = sidebyside::seconds(reporter, "BM_KeystrokeByHand");
    if (store > 0 && byHand > 0) {
        std::printf(
            "A keystroke's count and first page: %.0f us; by hand: %.0f us (medians of %d "
            "interleaved repetitions)\n",
            store * 1e6, byHand * 1e6, kKeystrokeRepetitions);
    }
    sidebyside::printRatio("a keystroke through the store against by hand", store / byHand,
                           sidebyside::Goal::atMost(1.2));
    leaveNothingBehind();
    return 0;
}
