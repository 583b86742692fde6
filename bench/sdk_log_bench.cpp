// Logging throughput: messages per second through the log functions into the log database,
// beside raw prepared inserts into an identical table in the same run (printed as ratios), and
// the cost of a call whose level is filtered out.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "Listing.h"
#include "TestSupport/TemporaryHome.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteConnection.h"
#include "VeltraMobileSDK/Sources/Core/VKTSQLiteStatement.h"

namespace {

// Through VKTLogInfo: the caller hands off, the log queue records into the database and the system
// log. A final error (recorded when it returns) makes the count cover every message.
void BM_LogFunctionsToDatabase(benchmark::State& state) {
    VKTDiagnostics::shared()->setLevel(VKTDiagnosticLevel::info);
    std::int64_t i = 0;
    for (auto _ : state) {
        VKTLogInfo("Bench", [&] { return "Loaded case " + std::to_string(i) + " of the inbox"; });
        ++i;
    }
    VKTLogError("Bench", "done");
    state.SetItemsProcessed(state.iterations());
}

// The same rows through one reused prepared insert, on a database set up like the log store:
// one transaction per row, or (batch > 1) that many rows per transaction.
void rawPreparedInserts(benchmark::State& state, const char* fileName, std::int64_t batch) {
    using Flag = VKTSQLiteConnection::OpenFlag;
    auto path = VKTDiagnostics::defaultStorePath().parent_path() / fileName;
    VKTSQLiteConnection::removeDatabaseFiles(path);
    auto db = std::make_shared<VKTSQLiteConnection>(
        path, VKTSQLiteConnection::OpenFlags{Flag::readwrite, Flag::create, Flag::noMutex});
    db->exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;");
    db->exec(
        "CREATE TABLE IF NOT EXISTS messages (timestamp, level, tag TEXT, threadId TEXT, text "
        "TEXT);");
    auto insert = db->prepare("INSERT INTO messages VALUES (?, ?, ?, ?, ?);");
    std::int64_t i = 0;
    for (auto _ : state) {
        if (batch > 1 && i % batch == 0)
            db->exec("BEGIN;");
        insert->reset(true);
        insert->bind(1.7e9 + static_cast<double>(i) * 1e-6, 1);
        insert->bind(std::int64_t{3}, 2);
        insert->bind("Bench", 3);
        insert->bind("12345", 4);
        insert->bind("Loaded case " + std::to_string(i) + " of the inbox", 5);
        insert->step();
        ++i;
        if (batch > 1 && i % batch == 0)
            db->exec("COMMIT;");
    }
    if (batch > 1 && i % batch != 0)
        db->exec("COMMIT;");
    state.SetItemsProcessed(state.iterations());
}

void BM_RawPreparedInserts(benchmark::State& state) {
    rawPreparedInserts(state, "Raw.db", 1);
}

void BM_RawPreparedInsertsBatched(benchmark::State& state) {
    rawPreparedInserts(state, "RawBatched.db", 256);
}

void BM_FilteredOutLogCall(benchmark::State& state) {
    VKTDiagnostics::shared()->setLevel(VKTDiagnosticLevel::info);
    std::int64_t i = 0;
    for (auto _ : state) {
        VKTLogDebug("Bench", [&] { return "Never built " + std::to_string(i); });
        benchmark::DoNotOptimize(++i);
    }
}

BENCHMARK(BM_LogFunctionsToDatabase)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_RawPreparedInserts)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_RawPreparedInsertsBatched)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_FilteredOutLogCall);

// Prints the table as usual and remembers the rates for the ratio.
class RateReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            auto rate = run.counters.find("items_per_second");
            if (rate != run.counters.end())
                rates[run.benchmark_name()] = rate->second.value;
        }
    }
    std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
    if (listing::requested(argc, argv))
        return listing::list(argc, argv);
    TemporaryHome home;
    benchmark::Initialize(&argc, argv);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto rate = [&](const char* name) {
        auto found = reporter.rates.find(std::string(name) + "/min_time:2.000/real_time");
        return found == reporter.rates.end() ? 0.0 : found->second;
    };
    const double logged = rate("BM_LogFunctionsToDatabase");
    // A rate that is missing (its benchmark did not run) reads "not measured".
    const auto figure = [](double value, const char* format) {
        char text[64];
        if (!(value > 0) || !std::isfinite(value))
            return std::string("not measured");
        std::snprintf(text, sizeof text, format, value);
        return std::string(text);
    };
    std::printf("\nlog functions to the database: %s\n", figure(logged, "%.0f messages/s").c_str());
    for (const auto& [what, name] :
         {std::pair{"one per transaction", "BM_RawPreparedInserts"},
          std::pair{"256 per transaction", "BM_RawPreparedInsertsBatched"}}) {
        const double raw = rate(name);
        std::printf("raw prepared inserts, %s: %s (%s)\n", what, figure(raw, "%.0f rows/s").c_str(),
                    figure(logged > 0 ? logged / raw : 0, "ratio %.2f").c_str());
    }
    benchmark::Shutdown();
    return 0;
}
