// One keystroke of the downloaded search index over 100,000 items (a two-letter prefix that every
// title starts with, 256 rows by rank) beside the same FTS5 statement by hand on its database;
// and the full fan-out of one keystroke to the recents, remote and downloaded indexes.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "Listing.h"
#include "LoopbackServer/LocalServer.h"
#include "LoopbackServer/SearchServerModule.h"
#include "Platform/URLLoading/URLSessionConfiguration.h"
#include "SideBySide.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/TemporaryHome.h"
#include "UncodedSession.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/ListQueries.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/LocalSearchIndex.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/RecentsSearchIndex.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/RemoteSearchIndex.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchIndexCoordinator.h"
#include "VeltraMobileClient/VeltraMobileClient/Search/SearchRecords.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteConnection.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteStatement.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"

namespace {

constexpr std::size_t kItems = 100'000;
constexpr const char* kPhrase = "qx";

// The state that the three benchmarks share, built on the first call of environment(). Members are
// initialised in the order they stand, so the temporary home exists before the server, the session
// and the index.
struct Environment {
    TemporaryHome home;
    LocalServer server;
    std::shared_ptr<SearchServerModule> search =
        std::make_shared<SearchServerModule>("/kx/KXRestService");
    std::shared_ptr<VKTHTTPSession> session = makeUncodedSession();
    std::shared_ptr<LocalSearchIndex> index;
    // Stays false when the refresh fails, runs out of time or leaves another number of items than
    // kItems; each benchmark checks it first and skips with an error instead of timing a partial
    // index.
    bool indexed = false;

    // The order matters: the server has its items and its module, and the shared client its
    // address, before the index is made and refreshed against them.
    Environment() {
        // Never destroyed: its home goes once the program has ended.
        home.removeAtProcessEnd();
        std::vector<SearchServerModule::Item> items;
        items.reserve(kItems);
        for (std::size_t i = 0; i < kItems; ++i) {
            const auto n = std::to_string(i);
            // Item 98, for example, gets the id "QX-98", the category "qxPeople" (98 is even), the
            // title "qxitem 98" and the city "qxcity 1" (98 % 97).
            items.push_back({"QX-" + n, i % 2 ? "qxClaims" : "qxPeople", "qxitem " + n,
                             "qxcity " + std::to_string(i % 97), "{\"qxKey\": \"" + n + "\"}",
                             std::nullopt});
        }
        search->setItems(std::move(items));
        server.install(search);
        VKTVeltra::shared()->setServerURL(URL::make(server.url("/kx")));
        index = LocalSearchIndex::make(session);
        std::promise<bool> done;
        auto future = done.get_future();
        index->refresh([&](bool success) { done.set_value(success); });
        // Pumps the main queue instead of blocking on the future, so that work queued there can
        // run meanwhile; the wait of zero seconds only polls.
        pumpMainQueueUntil(
            [&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            std::chrono::minutes(5));
        // The pump may also have ended at its five minutes, so readiness is tested again before
        // get(), which would otherwise block.
        indexed = future.wait_for(std::chrono::seconds(0)) == std::future_status::ready &&
                  future.get() && index->downloadedItemCount() == kItems;
    }
};

// The first caller pays for the download before its timing loop starts, so the set-up is in no
// measured time.
Environment& environment() {
    static Environment* shared = new Environment;
    return *shared;
}

void BM_LocalIndexFind(benchmark::State& state) {
    auto& env = environment();
    if (!env.indexed)
        return state.SkipWithError("indexing failed");
    for (auto _ : state) {
        // A promise can be fulfilled only once, hence a new one for each search. The callback
        // holds it by reference, and the blocking get() below keeps it alive until the answer is
        // there.
        std::promise<std::size_t> found;
        env.index->find(kPhrase, {}, [&](SearchIndex::Results results, ErrorPtr) {
            found.set_value(results ? results->size() : 0);
        });
        // Every item matches the phrase, so a full page is due; a null result counts as 0 and ends
        // the run here.
        if (found.get_future().get() != LocalSearchIndex::resultLimit)
            return state.SkipWithError("wrong result count");
    }
}
constexpr int kRepetitions = 5;

BENCHMARK(BM_LocalIndexFind)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

void BM_FindByHand(benchmark::State& state) {
    auto& env = environment();
    if (!env.indexed)
        return state.SkipWithError("indexing failed");
    using Flag = VKTSQLiteConnection::OpenFlag;
    // A second connection to the file the index has already filled, opened with the same key name.
    // Opening it and building the match expression stay outside the timed loop.
    auto connection =
        VKTSQLiteConnection::encrypted(LocalSearchIndex::databaseURL(), LocalSearchIndex::keyName,
                                       {Flag::readwrite, Flag::fullMutex});
    const auto match = ListQuery::matchExpression(kPhrase).value_or("");
    for (auto _ : state) {
        // Prepared anew in each iteration, so the time by hand covers preparing, binding and
        // reading the rows.
        auto query = connection->prepare(
            "SELECT id, cid, title, icon_id, description FROM search_index WHERE search_index "
            "MATCH ? ORDER BY rank LIMIT 256;");
        // SQLite counts parameters from 1 but result columns from 0, as in the loop below.
        query->bind(match, 1);
        std::vector<std::optional<std::string>> values;
        while (query->step()) {
            for (int column = 0; column < 5; ++column)
                values.push_back(query->column<std::optional<std::string>>(column));
        }
        benchmark::DoNotOptimize(values);
    }
}
BENCHMARK(BM_FindByHand)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

// Every index of a session without the client store answers one keystroke; the remote index's
// answer includes its 50 ms pause and the loopback request.
void BM_KeystrokeFanOut(benchmark::State& state) {
    auto& env = environment();
    if (!env.indexed)
        return state.SkipWithError("indexing failed");
    const auto coordinator = SearchIndexCoordinator::make();
    coordinator->registerIndex(std::make_shared<RecentsSearchIndex>());
    coordinator->registerIndex(RemoteSearchIndex::make(env.session));
    coordinator->registerIndex(env.index);
    // The identifiers are the two that the items alternate between, so the search names both
    // halves of the data.
    const auto categories = std::vector<std::shared_ptr<SearchCategory>>{
        std::make_shared<SearchCategory>("qxClaims", "Claims", std::nullopt),
        std::make_shared<SearchCategory>("qxPeople", "People", std::nullopt)};
    for (auto _ : state) {
        // The callback shares ownership of the counter, so an answer later than the time limit
        // still finds it alive and cannot count towards the next keystroke. It is atomic because
        // answers may come on different threads.
        auto answered = std::make_shared<std::atomic<int>>(0);
        coordinator->find("qxitem 4", categories,
                          [answered](const std::shared_ptr<SearchIndex>&, SearchIndex::Results,
                                     ErrorPtr) { ++*answered; });
        // Three is the number of indexes registered above; the two must change together.
        pumpMainQueueUntil([&] { return *answered == 3; }, std::chrono::seconds(30));
    }
}
BENCHMARK(BM_KeystrokeFanOut)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

}  // namespace

int main(int argc, char** argv) {
    if (listing::requested(argc, argv))
        return listing::list(argc, argv);
    TimeReporter reporter;
    if (!sidebyside::runInterleaved(argc, argv, reporter))
        return 1;
    const double index = sidebyside::seconds(reporter, "BM_LocalIndexFind");
    const double byHand = sidebyside::seconds(reporter, "BM_FindByHand");
    if (index > 0 && byHand > 0) {
        std::printf(
            "The downloaded index's find over %zu items: %s; by hand: %s (medians "
            "of %d interleaved repetitions)\n",
            kItems, sidebyside::milliseconds(index, 2).c_str(),
            sidebyside::milliseconds(byHand, 2).c_str(), kRepetitions);
    }
    // A find of 11 ms against 10 ms by hand gives 1.1, within the goal.
    sidebyside::printRatio("the downloaded index's find against the statement by hand",
                           index / byHand, sidebyside::Goal::atMost(1.2));
    if (const double fanOut = sidebyside::seconds(reporter, "BM_KeystrokeFanOut"); fanOut > 0)
        std::printf("A keystroke's full fan-out: %s\n",
                    sidebyside::milliseconds(fanOut, 1).c_str());
    return 0;
}
