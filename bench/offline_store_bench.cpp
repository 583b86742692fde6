// Applying synchronised text items to the client store: 200,000 items staged in batches through
// the DAOs (one exclusive transaction per batch, with its progress row), beside raw prepared
// inserts of the same rows into the same encrypted database in one transaction. Prints the
// ratio of the rates and the growth of the peak resident memory while applying, for 50,000 and
// for 200,000 items: it should not grow with the number of items.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "Listing.h"
#include "SideBySide.h"
#include "TestSupport/TemporaryHome.h"
#include "VeltraOffline/Sources/Database/VKDDAOProvider.h"

namespace {

constexpr int batchSize = 2000;

struct Store {
    TemporaryHome home;
    std::shared_ptr<VKDDatabaseProviderPool> pool = std::make_shared<VKDDatabaseProviderPool>();
    std::shared_ptr<VKDDAOProvider> provider;

    Store() {
        pool->open();
        provider = std::make_shared<VKDDAOProvider>(std::make_shared<VKDDatabaseProvider>(pool));
        provider->synchronizationInfo()->initializeDefault();
    }
    ~Store() { pool->close(); }

    void empty() {
        provider->connection(false)->exec(
            "DELETE FROM offline_storage; PRAGMA wal_checkpoint(TRUNCATE);");
    }
};

Store& store() {
    static Store instance;
    return instance;
}

VKDSynchronizationItem makeItem(int i) {
    std::string handle = "C-" + std::to_string(1000000 + i);
    std::string content = R"({"qxCaseID":")" + handle +
                          R"(","qxLabel":"Water damage in the basement after heavy rain",)"
                          R"("qxStatus":"Open-Pending","qxPriority":)" +
                          std::to_string(i % 100) + R"(,"qxNotes":"Inspect walls and floor"})";
    return VKDSynchronizationItem{"qxCase", handle,      std::nullopt, "siip-" + std::to_string(i),
                                  content,  std::nullopt};
}

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// What the synchronisation does per batch: stage every item and record the progress, in one
// exclusive transaction, through DAOs made for the batch.
void applyThroughDAOs(int count) {
    auto& provider = *store().provider;
    for (int first = 0; first < count; first += batchSize) {
        auto items = provider.offlineStorage(false);
        auto info = provider.synchronizationInfo();
        items->startTransaction();
        int last = std::min(count, first + batchSize);
        for (int i = first; i < last; ++i) {
            auto item = makeItem(i);
            items->insertItem(VKDOfflineStorageDAO::itemsTable, item, item.handle, 2);
        }
        info->updateCurrentValues(static_cast<std::uint32_t>(last), 0, std::nullopt, std::nullopt);
        items->endTransaction();
    }
}

void rawInserts(int count) {
    auto connection = store().provider->connection(false);
    connection->exec("BEGIN EXCLUSIVE");
    auto statement = connection->prepare(
        "INSERT INTO offline_storage (handle, type, softflag, siip, content) VALUES (?, ?, ?, ?, "
        "?)");
    for (int i = 0; i < count; ++i) {
        auto item = makeItem(i);
        statement->reset(true);
        statement->bind(item.handle, 1);
        statement->bind(item.type, 2);
        statement->bind(2, 3);
        statement->bind(*item.siip, 4);
        statement->bind(item.content, 5);
        statement->step();
    }
    statement.reset();
    connection->exec("END");
}

std::map<int, long> memoryGrowth;

void BM_ApplyThroughDAOs(benchmark::State& state) {
    int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        store().empty();
        long before = peakKilobytes();
        state.ResumeTiming();
        {
            sidebyside::Collecting counted;
            applyThroughDAOs(count);
        }
        state.PauseTiming();
        memoryGrowth[count] = std::max(memoryGrowth[count], peakKilobytes() - before);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_RawPreparedInserts(benchmark::State& state) {
    int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        store().empty();
        state.ResumeTiming();
        sidebyside::Collecting counted;
        rawInserts(count);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

}  // namespace

// The small run first: peak memory only rises, so the large run shows what it adds beyond it.
BENCHMARK(BM_ApplyThroughDAOs)
    ->Arg(50000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RawPreparedInserts)
    ->Arg(200000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ApplyThroughDAOs)
    ->Arg(200000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv) {
    const int rounds = sidebyside::roundsFromArguments(argc, argv, 9);
    if (listing::requested(argc, argv))
        return listing::list(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TimeReporter reporter;
    // The peak of the untouched process, so that growth is measured from here.
    store();
    sidebyside::printLoad("Before");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The ratio from turns of the two, each into an emptied table.
    constexpr int kItems = 200000;
    if (rounds > 0) {
        const auto medians = sidebyside::mediansInTurns(
            rounds, {[] { rawInserts(kItems); }, [] { applyThroughDAOs(kItems); }},
            [] { store().empty(); });
        const double raw = medians[0];
        const double dao = medians[1];
        std::printf(
            "\n200,000 items, medians of %d rounds in turns: through the DAOs %.0f items/s, raw "
            "prepared inserts %.0f items/s\n",
            rounds, kItems / dao, kItems / raw);
        sidebyside::printRatio("the DAOs' rate against raw inserts", raw / dao,
                               sidebyside::Goal::atLeast(0.8));
    }
    std::printf(
        "Peak memory growth while applying: %ld KiB for 50,000 items, %ld KiB for 200,000 items\n",
        memoryGrowth[50000], memoryGrowth[200000]);
    return 0;
}
