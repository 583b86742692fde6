// Reading a data page from the client store offline: 100,000 rows of six typed columns (text,
// number, boolean, date-time, date, real) through the report-definition builder, the client's
// store bridge, its cursor and the conversion of each row into a page, beside the same SQL
// prepared and stepped raw on the same encrypted database in the same run. Prints the ratio of
// the rates (goal: at least 0.4) and the latency of the first page of 20 rows.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Listing.h"
#include "Orvane/OfflineAPI/NZTIO.h"
#include "Orvane/OfflineAPI/Sql/DataPageExecutor.h"
#include "Orvane/OfflineAPI/Utils/PageValues.h"
#include "Orvane/Tests/Runtime/AwaitTask.h"
#include "SideBySide.h"
#include "TestSupport/TemporaryHome.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Offline/VKAClientStoreBridge.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteConnection.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteStatement.h"
#include "VeltraOffline/Sources/Database/VKDDAOProvider.h"
#include "VeltraOffline/Sources/Database/VKDDatabaseProvider.h"

namespace {

using namespace orvane;
using offline::sql::AssembledQuery;

// Rows inserted by the fixture, the count each full read must return, and the numerator of the
// printed rates.
constexpr int kRows = 100'000;
// Midnight UTC on 1 March 2024, in milliseconds since the Unix epoch.
constexpr std::int64_t kMarch1st2024 = 1'709'251'200'000;

// The column map the fixture stores in custom_tables_metadata. Its names must match the columns of
// the CREATE TABLE in Store, and its types decide what the page conversion has to do with stored
// integers: qyShipped, qyCreated and qyDelivery all lie in the table as numbers.
const char* kCtip = R"({"classMapTable":{"allColumns":[
{"name":"qyLineID","type":"Text","isKey":true,"isOptimized":true,"propertyReference":".qyLineID","propertyType":"Text"},
{"name":"qyQuantity","type":"Number","isKey":false,"isOptimized":true,"propertyReference":".qyQuantity","propertyType":"Integer"},
{"name":"qyShipped","type":"Boolean","isKey":false,"isOptimized":true,"propertyReference":".qyShipped","propertyType":"TrueFalse"},
{"name":"qyCreated","type":"DateTime","isKey":false,"isOptimized":true,"propertyReference":".qyCreated","propertyType":"DateTime"},
{"name":"qyDelivery","type":"Date","isKey":false,"isOptimized":true,"propertyReference":".qyDelivery","propertyType":"Date"},
{"name":"qyPrice","type":"Real","isKey":false,"isOptimized":true,"propertyReference":".qyPrice","propertyType":"Double"}],
"tableName":"qxBenchLines","className":"QX-Data-BenchLine"}})";

// No filters and no joins, so the page covers the whole table. The order of the fields matters:
// readRaw and readThroughCursor fetch by position, text at 0, integers at 1 to 4, the real at 5.
const char* kDataPage = R"({"name":"D_qxBenchLines","sources":[{"useImplementationClass":false,
"associations":[],"fields":[
{"isAssociation":false,"name":".qyLineID","isFunction":false},
{"isAssociation":false,"name":".qyQuantity","isFunction":false},
{"isAssociation":false,"name":".qyShipped","isFunction":false},
{"isAssociation":false,"name":".qyCreated","isFunction":false},
{"isAssociation":false,"name":".qyDelivery","isFunction":false},
{"isAssociation":false,"name":".qyPrice","isFunction":false}],
"filters":[],"joins":[],"implementationClassName":"QX-Data-BenchLine","filterLogic":"",
"dataTransformName":"","dataSourceParameters":[],"usesParametersPage":false,
"declaredParameters":[],"qyRuleName":"D_qxBenchLines"}]})";

// Drops every message, so that no log output enters the timings.
class SilentNZTIOLogger final : public NZTIOLogger {
  public:
    void verbose(const std::string&, const ErrorPtr&) override {}
    void debug(const std::string&, const ErrorPtr&) override {}
    void info(const std::string&, const ErrorPtr&) override {}
    void warn(const std::string&, const ErrorPtr&) override {}
    void error(const std::string&, const ErrorPtr&) override {}
};

// The filled database and everything needed to query it. home is declared first, so it exists
// before the constructor opens the pool and goes away only after the destructor has closed it.
struct Store {
    TemporaryHome home;
    std::shared_ptr<VKDDAOProvider> provider;
    NZTIOContext io;
    AssembledQuery query;

    Store() {
        VKDDatabaseProviderPool::instance()->open();
        provider = std::make_shared<VKDDAOProvider>(
            std::make_shared<VKDDatabaseProvider>(VKDDatabaseProviderPool::instance()));
        auto connection = provider->connection(false);
        connection->exec(
            "CREATE TABLE \"qxBenchLines\" (qzInsKey TEXT PRIMARY KEY, qxobjclass TEXT, qyLineID "
            "TEXT, qyQuantity INTEGER, qyShipped INTEGER, qyCreated DATETIME, qyDelivery "
            "DATETIME, qyPrice REAL)");
        // One transaction around all the inserts; otherwise each of the 100,000 rows would be
        // committed on its own.
        connection->exec("BEGIN EXCLUSIVE");
        auto metadata = connection->prepare(
            "INSERT INTO custom_tables_metadata (tableName, ctip, softflag) VALUES (?, ?, 0)");
        metadata->bind("qxBenchLines", 1);
        metadata->bind(kCtip, 2);
        metadata->step();
        // Links the class to its table. The key is the class name in capitals, while the
        // descendant keeps the mixed case that every row carries in qxobjclass.
        auto classMap = connection->prepare(
            "INSERT INTO offline_storage (handle, type, softflag, siip, content) VALUES "
            "('CLASS-MAP', 'CLASS-MAP', 0, 'siip-map', ?)");
        classMap->bind(
            R"({"QX-DATA-BENCHLINE":{"tableName":"qxBenchLines","concreteDescendants":["QX-Data-BenchLine"]}})",
            1);
        classMap->step();
        auto insert = connection->prepare(
            "INSERT INTO \"qxBenchLines\" VALUES (?, 'QX-Data-BenchLine', ?, ?, ?, ?, ?, ?)");
        for (int i = 0; i < kRows; ++i) {
            const std::string id = "L-" + std::to_string(1'000'000 + i);
            // A stepped statement has to be reset before it takes new values. This one is prepared
            // once and reused for every row.
            insert->reset(true);
            // The primary key, distinct because i is. Counting from 1,000,000 keeps all ids
            // equally long: L-1000000 for the first row, L-1099999 for the last.
            insert->bind("QX-DATA-BENCHLINE " + id, 1);
            insert->bind(id, 2);
            insert->bind(i, 3);
            insert->bind(i % 2, 4);
            // One minute per row, up to 9 May 2024, 10:39 UTC. The product needs 64 bits: 60,000
            // times i leaves the range of a 32-bit int from i = 35,792.
            insert->bind(kMarch1st2024 + std::int64_t{i} * 60'000, 5);
            // Whole days, so each value is a midnight UTC. Row 364 gets 28 February 2025 and row
            // 365 starts again at 1 March 2024. Here 32 bits would already overflow at 25 days.
            insert->bind(kMarch1st2024 + std::int64_t{i % 365} * 86'400'000, 6);
            insert->bind(i * 1.25, 7);
            insert->step();
        }
        // With a dot this releases the statement itself, unlike insert->reset(true) in the loop,
        // which readies it for another row.
        insert.reset();
        metadata.reset();
        classMap.reset();
        // END commits; from here the rows are visible to other connections.
        connection->exec("END");
        auto bridge = std::make_shared<VKAClientStoreBridge>();
        io = std::make_shared<const NZTIOInputOutput>(
            NZTIOInputOutput{nullptr, bridge, std::make_shared<SilentNZTIOLogger>()});
        // Runs the executor once to keep the SQL and parameters it assembles, so that the raw and
        // the cursor reads run exactly that query. It must follow the inserts and the setting of
        // io, which start() uses.
        auto sequence = start();
        query = sequence->assembledQuery();
    }
    ~Store() { VKDDatabaseProviderPool::instance()->close(); }

    // Decodes the data-page JSON and assembles the query anew on each call, so both are part of
    // what readThroughExecutor and BM_FirstPage measure.
    std::shared_ptr<offline::sql::ResultSetSequence> start() const {
        return test::awaitTask(offline::sql::DataPageExecutor(io).getDataPage(
            decodeJson<offline::DataPage>(kDataPage), {}, {}));
    }
};

// Built on the first call. main makes that call before any benchmark runs, which keeps the filling
// of the table out of the timings.
Store& store() {
    static Store instance;
    return instance;
}

// Each reads the whole page once and answers how many rows it read.
std::size_t readThroughExecutor() {
    auto sequence = store().start();
    return sequence->use([](offline::sql::ResultSetSequence& s) {
        std::size_t count = 0;
        // A null page marks the end. Rows are pulled one at a time and each is dropped before the
        // next.
        while (PageRef row = s.next()) {
            benchmark::DoNotOptimize(row);
            ++count;
        }
        return count;
    });
}

// The baseline: preparing, binding and stepping, with values taken as SQLite holds them. The
// boolean and both dates stay integers.
std::size_t readRaw() {
    const AssembledQuery& query = store().query;
    auto statement = store().provider->connection(true)->prepare(query.sqlQuery);
    // Parameters are numbered from 1, the result columns below from 0.
    for (std::size_t i = 0; i < query.parameterList.size(); ++i)
        statement->bind(query.parameterList[i], static_cast<int>(i) + 1);
    std::size_t rows = 0;
    while (statement->step()) {
        benchmark::DoNotOptimize(statement->column<std::optional<std::string>>(0));
        benchmark::DoNotOptimize(statement->column<std::int64_t>(1));
        benchmark::DoNotOptimize(statement->column<std::int64_t>(2));
        benchmark::DoNotOptimize(statement->column<std::int64_t>(3));
        benchmark::DoNotOptimize(statement->column<std::int64_t>(4));
        benchmark::DoNotOptimize(statement->column<double>(5));
        ++rows;
    }
    return rows;
}

// The client's cursor alone over the same query: what the conversion into pages adds to it.
std::size_t readThroughCursor() {
    const AssembledQuery& query = store().query;
    auto result = store().io->bridge->runReadQuery(query.sqlQuery, query.parameterList);
    auto cursor = result.success()->value;
    std::size_t rows = 0;
    while (cursor->moveToNext()) {
        benchmark::DoNotOptimize(cursor->getStringOrNull(0));
        // Columns 1 to 4 are the quantity, the boolean and the two dates, all stored as integers.
        for (std::int32_t column = 1; column < 5; ++column)
            benchmark::DoNotOptimize(cursor->getLongOrNull(column));
        benchmark::DoNotOptimize(cursor->getDoubleOrNull(5));
        ++rows;
    }
    cursor->close();
    return rows;
}

// The reader is a template argument, so all three share one loop and one check.
template <std::size_t (*Read)()>
void BM_Read(benchmark::State& state) {
    for (auto _ : state) {
        sidebyside::Collecting counted;
        // A read that stops early would look fast; a wrong count becomes an error instead of a
        // rate.
        if (Read() != kRows)
            state.SkipWithError("rows were lost");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_DataPageExecutor(benchmark::State& state) {
    BM_Read<readThroughExecutor>(state);
}
void BM_RawSteps(benchmark::State& state) {
    BM_Read<readRaw>(state);
}
void BM_ClientCursor(benchmark::State& state) {
    BM_Read<readThroughCursor>(state);
}

// From the call to the executor until the first page of 20 rows has been converted.
void BM_FirstPage(benchmark::State& state) {
    for (auto _ : state) {
        auto sequence = store().start();
        sequence->use([](offline::sql::ResultSetSequence& s) {
            // The other 99,980 rows are never requested, so this shows the cost of starting up
            // rather than of reading.
            for (int i = 0; i < 20; ++i)
                benchmark::DoNotOptimize(s.next());
            return 0;
        });
    }
}

}  // namespace

BENCHMARK(BM_RawSteps)->Iterations(5)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClientCursor)
    ->Iterations(5)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_DataPageExecutor)
    ->Iterations(5)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// More iterations than the full reads get, as each one converts only 20 rows.
BENCHMARK(BM_FirstPage)
    ->Iterations(50)
    ->Repetitions(3)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

int main(int argc, char** argv) {
    const int rounds = sidebyside::roundsFromArguments(argc, argv, 15);
    // Answered before store() is called, so listing the benchmarks doesn't build the database.
    if (listing::requested(argc, argv))
        return listing::list(argc, argv);
    TimeReporter reporter;
    store();
    if (!sidebyside::runInterleaved(argc, argv, reporter))
        return 1;
    const double firstPage = reporter.seconds["BM_FirstPage"];
    // With no rounds the registered benchmarks have still run, but no comparison is printed.
    if (rounds <= 0)
        return 0;
    // The three in turns, so that a neighbour's load falls on all of them alike.
    const auto medians = sidebyside::mediansInTurns(
        rounds, {[] { readRaw(); }, [] { readThroughExecutor(); }, [] { readThroughCursor(); }});
    // The medians come in the order of the functions passed above: raw, executor, cursor.
    const double raw = medians[0];
    const double executor = medians[1];
    const double cursor = medians[2];
    std::printf(
        "\n%d rows of six typed columns, medians of %d rounds in turns: the data-page executor "
        "%.0f rows/s, raw steps %.0f rows/s; first page of 20 rows in %.2f ms\n",
        kRows, rounds, kRows / executor, kRows / raw, firstPage * 1000);
    // These are times, so the ratio of the rates is the inverse: raw 0.10 s against executor 0.20
    // s gives 0.5, which meets the goal of 0.4.
    sidebyside::printRatio("the executor's rate against raw steps", raw / executor,
                           sidebyside::Goal::atLeast(0.4));
    std::printf("The client's cursor alone: %.0f rows/s (ratio %.2f to raw steps)\n",
                kRows / cursor, raw / cursor);
    return 0;
}
