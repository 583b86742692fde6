// A full synchronisation of 200,000 text items and 1,000,000 change records in five tables, from
// the seeded stream generator through the loopback server, the stream reader, the applying
// worker and finish, through the client store service as the program runs it; beside raw
// prepared inserts of the same rows into the same encrypted database, with its pragmas, in one
// transaction, the two in random interleaving. The stream is made once, before the runs, as the
// raw inserts' rows are made outside their clock. Prints the ratio of the two rates and the peak
// resident memory after a quarter and after all of the stream: it should not grow with the stream
// (the made stream's 187 MB, held by the server from the start, are in both).

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <boost/json.hpp>

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Listing.h"
#include "LoopbackServer/LocalServer.h"
#include "LoopbackServer/SynchronizationGenerator.h"
#include "LoopbackServer/SynchronizationServerModule.h"
#include "Platform/Foundation/Clock.h"
#include "SideBySide.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/TemporaryHome.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreConfiguration.h"
#include "VeltraOffline/Sources/ClientStore/VKDClientStoreService.h"
#include "VeltraOffline/Sources/ClientStore/VKDPrivateDataStorage.h"
#include "VeltraOffline/Sources/Database/VKDCustomTableQueryBuilder.h"
#include "VeltraOffline/Sources/Database/VKDDAOProvider.h"

namespace {

using G = SynchronizationGenerator;

constexpr std::size_t itemCount = 200'000;
constexpr std::size_t itemSize = 400;
constexpr std::size_t tableCount = 5;
constexpr std::size_t recordsPerTable = 200'000;
constexpr const char* servicePath = "/kx/KXRestService";

G::Table table(std::size_t n) {
    return {"qxTable" + std::to_string(n),
            {{"qxId", "number", true},
             {"qxLabel", "text"},
             {"qxAmount", "real"},
             {"qxCount", "number"},
             {"qxOpen", "boolean"},
             {"qxDue", "date"},
             {"qxAt", "datetime"},
             {"qxNote", "text"}}};
}

G::Items items() {
    return {"qxCase", "C-", 0, itemCount, itemSize};
}

G::Records records(std::size_t n) {
    return {table(n), 0, recordsPerTable, 0, 0};
}

G::Plan plan() {
    G::Plan plan;
    plan.seed = 2024;
    plan.segments.push_back(items());
    for (std::size_t n = 0; n < tableCount; ++n) {
        plan.segments.push_back(table(n));
        plan.segments.push_back(records(n));
    }
    return plan;
}

std::string rawTable(std::size_t n) {
    return "temp_raw" + table(n).name;
}

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Store {
    TemporaryHome home;
    std::shared_ptr<VKDDatabaseProviderPool> pool = std::make_shared<VKDDatabaseProviderPool>();
    std::shared_ptr<VKDDAOProvider> provider;
    std::shared_ptr<VKDClientStoreService> service;
    LocalServer server;
    std::shared_ptr<SynchronizationServerModule> module =
        std::make_shared<SynchronizationServerModule>(servicePath);
    std::size_t streamBytes = 0;

    Store() {
        pool->open();
        provider = std::make_shared<VKDDAOProvider>(std::make_shared<VKDDatabaseProvider>(pool));
        VKDClientStoreService::Parts parts;
        parts.pool = pool;
        parts.dataStorage = std::make_shared<VKDPrivateDataStorage>();
        service = VKDClientStoreService::make(std::move(parts));
        VKDClientStoreNiceConfiguration nice;
        nice.setServiceURL(URL::make(server.url(servicePath)));
        service->setConfiguration(nice.configuration());
        // Every run is a full synchronisation of the same plan, its stream made before the
        // clock starts, as the raw inserts' rows are: the server shares the run's cores.
        module->setGeneratedPlans(plan(), plan());
        server.install(module);
        streamBytes = module->makeFullPlanBeforehand();
    }
    ~Store() { pool->close(); }

    // Back to a store that holds nothing, as before the first synchronisation: the full
    // synchronisation measured fills an empty store.
    void empty() {
        auto connection = provider->connection(false);
        std::vector<std::string> tables;
        {
            auto statement = connection->prepare("SELECT DISTINCT tableName FROM schema_info");
            while (statement->step())
                tables.push_back(statement->column<std::optional<std::string>>(0).value_or(""));
        }
        for (const auto& name : tables)
            connection->exec("DROP VIEW IF EXISTS \"" + name + "\"; DROP TABLE IF EXISTS \"src_" +
                             name + "\";");
        connection->exec(
            "DELETE FROM schema_info; DELETE FROM custom_tables_metadata; DELETE FROM "
            "offline_storage_referenced_files; DELETE FROM offline_storage; PRAGMA "
            "wal_checkpoint(TRUNCATE);");
    }
};

Store& store() {
    static Store instance;
    return instance;
}

long peakAtQuarter = 0;
long peakAtEnd = 0;

void BM_Synchronize(benchmark::State& state) {
    auto& store = ::store();
    for (auto _ : state) {
        state.PauseTiming();
        store.empty();
        state.ResumeTiming();
        const auto sentBefore = store.module->generatedBytesSent();
        std::promise<VKDClientStoreStatusPtr> ended;
        auto future = ended.get_future();
        {
            sidebyside::CountedOnEveryThread counted;
            store.service->start([&](VKDClientStoreStatusPtr status) { ended.set_value(status); });
            bool quarter = false;
            pumpMainQueueUntil(
                [&] {
                    if (!quarter &&
                        store.module->generatedBytesSent() - sentBefore >= store.streamBytes / 4) {
                        quarter = true;
                        peakAtQuarter = std::max(peakAtQuarter, peakKilobytes());
                    }
                    return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
                },
                std::chrono::minutes(10));
        }
        const auto status = future.get();
        peakAtEnd = std::max(peakAtEnd, peakKilobytes());
        if (status->event() != VKDClientStoreEvent::succeeded) {
            const auto error = status->lastError();
            state.SkipWithError(("the synchronisation failed: " +
                                 (error ? error->localizedDescription() : std::string("no error")))
                                    .c_str());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * (itemCount + tableCount * recordsPerTable));
    state.SetBytesProcessed(state.iterations() * store.streamBytes);
}

// Binds a generated value as its column type binds it, and as the synchronisation stores it.
void bindValue(VKTSQLiteStatement& statement, const std::string& type, const std::string& value,
               int index) {
    if (value.empty())
        statement.bind(std::nullopt, index);
    else if (type == "text")
        statement.bind(value, index);
    else if (type == "real")
        statement.bind(std::stod(value), index);
    else
        statement.bind(static_cast<std::int64_t>(std::stoll(value)), index);
}

// The rows are made in blocks while the clock stands still: only the inserts are measured.
constexpr std::size_t rowsPerBlock = 10'000;

void rawInserts(benchmark::State& state, VKTSQLiteConnection& connection, std::uint64_t seed) {
    connection.exec("BEGIN EXCLUSIVE");
    {
        auto statement = connection.prepare(
            "INSERT INTO raw_items (type, handle, softflag, siip, content) VALUES (?, ?, 0, ?, ?)");
        const auto segment = items();
        std::vector<std::pair<std::string, std::string>> block;
        for (std::size_t first = 0; first < itemCount; first += rowsPerBlock) {
            state.PauseTiming();
            block.clear();
            for (std::size_t i = first; i < std::min(itemCount, first + rowsPerBlock); ++i)
                block.emplace_back(G::handle(segment.handlePrefix, i),
                                   G::itemContent(seed, segment, i));
            state.ResumeTiming();
            sidebyside::CountedOnEveryThread counted;
            for (const auto& [handle, content] : block) {
                statement->reset(true);
                statement->bind(segment.type, 1);
                statement->bind(handle, 2);
                statement->bind("siip-" + handle, 3);
                statement->bind(content, 4);
                statement->step();
            }
        }
    }
    for (std::size_t n = 0; n < tableCount; ++n) {
        const auto segment = records(n);
        std::string names, marks;
        for (const auto& column : segment.table.columns) {
            names += "\"" + column.name + "\",";
            marks += "?,";
        }
        auto statement = connection.prepare("INSERT INTO \"" + rawTable(n) + "\" (" + names +
                                            "\"softflag.INTERNAL@\") VALUES (" + marks + "0)");
        std::vector<std::vector<std::string>> block;
        for (std::size_t first = 0; first < recordsPerTable; first += rowsPerBlock) {
            state.PauseTiming();
            block.clear();
            for (std::size_t i = first; i < std::min(recordsPerTable, first + rowsPerBlock); ++i)
                block.push_back(G::recordValues(seed, segment, i));
            state.ResumeTiming();
            sidebyside::CountedOnEveryThread counted;
            for (const auto& values : block) {
                statement->reset(true);
                for (std::size_t c = 0; c < values.size(); ++c)
                    bindValue(*statement, segment.table.columns[c].type, values[c],
                              static_cast<int>(c + 1));
                statement->step();
            }
        }
    }
    // The index that finish makes on every custom table.
    sidebyside::CountedOnEveryThread counted;
    for (std::size_t n = 0; n < tableCount; ++n)
        connection.exec("CREATE INDEX \"" + rawTable(n) + "_soft\" ON \"" + rawTable(n) +
                        "\" (\"softflag.INTERNAL@\")");
    connection.exec("END");
}

// The tables the synchronisation fills, made as it makes them: the items' table with its indexes,
// and each custom table as its createTable part stages it.
void createRawTables(VKTSQLiteConnection& connection) {
    connection.exec(
        "DROP TABLE IF EXISTS raw_items; CREATE TABLE raw_items (type VARCHAR(100) NOT NULL, "
        "handle VARCHAR(200) NOT NULL, softflag INTEGER DEFAULT 0, siip TEXT DEFAULT NULL, "
        "content TEXT, PRIMARY KEY (type, handle, softflag)); CREATE UNIQUE INDEX "
        "raw_items_pk_index ON raw_items (type, handle, softflag); CREATE INDEX "
        "raw_items_handle_softflag_index ON raw_items (type, softflag);");
    for (std::size_t n = 0; n < tableCount; ++n) {
        const auto definition = table(n);
        boost::json::array columns;
        for (const auto& column : definition.columns)
            columns.push_back(boost::json::object{
                {"name", column.name}, {"type", column.type}, {"isKey", column.isKey}});
        connection.exec("DROP TABLE IF EXISTS \"" + rawTable(n) + "\"");
        connection.exec(VKDCustomTableQueryBuilder::createTemporaryTableQuery(
            "raw" + definition.name, columns));
    }
}

void BM_RawPreparedInserts(benchmark::State& state) {
    auto& store = ::store();
    auto connection = store.provider->connection(false);
    for (auto _ : state) {
        state.PauseTiming();
        store.empty();
        createRawTables(*connection);
        state.ResumeTiming();
        rawInserts(state, *connection, plan().seed);
    }
    state.SetItemsProcessed(state.iterations() * (itemCount + tableCount * recordsPerTable));
}

}  // namespace

// Set from its measure, 0.72-0.83x on three pinned cores at load average 7-15: the
// synchronisation does 1.57x the raw inserts' instructions (every thread under callgrind, 48.6
// against 30.9 billion: reading, checking and converting 187 MB of stream on top of the same
// inserts) on four threads where the inserts keep one busy, so its time stays above the 0.64x
// its instructions allow only as far as the cores are free.
constexpr double kSynchronizedGoal = 0.7;

// Five repetitions of each in random interleaving (`--rounds=N` for another number): ratio of the
// medians.
void registerBenchmarks(int rounds) {
    using Function = void (*)(benchmark::State&);
    const std::pair<const char*, Function> sides[] = {
        {"BM_RawPreparedInserts", BM_RawPreparedInserts}, {"BM_Synchronize", BM_Synchronize}};
    for (const auto& [name, function] : sides) {
        benchmark::RegisterBenchmark(name, function)
            ->Iterations(1)
            ->Repetitions(rounds)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
}

int main(int argc, char** argv) {
    const int kRepetitions = sidebyside::roundsFromArguments(argc, argv, 5);
    registerBenchmarks(kRepetitions);
    if (listing::requested(argc, argv))
        return listing::list(argc, argv);
    TimeReporter reporter;
    store();
    if (!sidebyside::runInterleaved(argc, argv, reporter))
        return 1;
    const auto raw = sidebyside::seconds(reporter, "BM_RawPreparedInserts");
    const auto synchronized = sidebyside::seconds(reporter, "BM_Synchronize");
    const double rows = itemCount + tableCount * recordsPerTable;
    if (raw > 0 && synchronized > 0) {
        std::printf(
            "\n%zu items and %zu records (%.0f MB of stream): synchronised %.0f rows/s, raw "
            "prepared inserts %.0f rows/s (medians of %d interleaved repetitions)\n",
            itemCount, tableCount * recordsPerTable, store().streamBytes / 1e6, rows / synchronized,
            rows / raw, kRepetitions);
    }
    sidebyside::printRatio("synchronised rate against raw inserts", raw / synchronized,
                           sidebyside::Goal::atLeast(kSynchronizedGoal));
    std::printf("Peak resident memory: %ld KiB after a quarter of the stream, %ld KiB at its end\n",
                peakAtQuarter, peakAtEnd);
    return 0;
}
