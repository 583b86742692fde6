// The card reader's log relayed into the application's log: a reader log growing by 100,000 and
// by 1,000,000 lines, written in 64 KiB pieces, followed through the file's readability handler
// and the relay (lines, UTF-8, markers, card-number masking) into VKTDiagnostics, beside direct
// VKTDiagnostics writes of the same lines at the same levels in the same run (printed as ratios),
// and the relay alone (lines found and masked, nothing logged). Each run's peak resident memory
// above its start is reported too. The relay's own stays flat in the file's size (it reads the
// file piece by piece); through the log it grows with the number of lines as much as direct
// writes do, in freed heap that the allocator keeps (malloc_trim gives it back).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "HaldenCCProcessing/Sources/HaldenCCProcessingAppPlugin.h"
#include "HaldenCCProcessing/Sources/HaldenLog.h"
#include "HaldenCCProcessing/Sources/TavrixLogRelay.h"
#include "Platform/Foundation/ApplicationHome.h"
#include "Platform/Foundation/FileDescriptor.h"
#include "Platform/Foundation/FileHandle.h"
#include "Platform/OSLog/OSLog.h"
#include "TestSupport/TemporaryHome.h"
#include "VeltraMobileSDK/Sources/Core/VKTDiagnostics.h"
#include "bench/ResidentMemory.h"

namespace {

constexpr const char* lastLine = "[ERROR] qx-end of the reader log";

// Counts what reaches the system log and tells when the last line arrived; keeps nothing else.
class CountingSink final : public OSLogSink {
  public:
    void write(const OSLogEntry& entry) override {
        std::lock_guard lock(mutex_);
        ++count_;
        if (entry.message.find(lastLine) == std::string::npos)
            return;
        done_ = true;
        changed_.notify_all();
    }
    // The entries since the last call, the last line's included.
    std::int64_t waitForLastLine() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return done_; });
        done_ = false;
        return std::exchange(count_, 0);
    }

    void reset() {
        std::lock_guard lock(mutex_);
        count_ = 0;
        done_ = false;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    std::int64_t count_ = 0;
};

std::shared_ptr<CountingSink>& sink() {
    static auto counting = std::make_shared<CountingSink>();
    return counting;
}

// Line `i` as the reader writes it: mostly information, a warning every 50th.
std::string readerLine(std::int64_t i) {
    return "2026-01-01 12:00:00.123 " + std::string(i % 50 == 0 ? "[WARN ]" : "[INFO ]") +
           " Reader state " + std::to_string(i) +
           ": connected, battery 87 %, card 4111111111111111";
}

// Writes `lines` reader lines to a new log file that the relay follows into `handleLine`, and
// waits for the last one: the run's peak memory above its start becomes a counter.
void relay(benchmark::State& state, TavrixLogRelay::LineHandler handleLine) {
    const std::int64_t lines = state.range(0);
    const auto path = ApplicationHome::cachesDirectory() / "tavrix-bench.log";
    long peakGrowth = 0;
    std::int64_t arrived = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sink()->reset();
        std::filesystem::remove(path);
        FileDescriptor out(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
        auto handle =
            TavrixLogRelay::follow(path.string(), std::make_shared<TavrixLogRelay>(handleLine));
        resetPeakResident();
        const auto start = static_cast<long>(residentBytes() / 1024);
        state.ResumeTiming();
        std::string piece;
        for (std::int64_t i = 0; i < lines; ++i) {
            piece += readerLine(i);
            piece += '\n';
            if (piece.size() >= 64 * 1024) {
                (void)out.writeAll(piece);
                piece.clear();
            }
        }
        piece += lastLine;
        piece += '\n';
        (void)out.writeAll(piece);
        arrived = sink()->waitForLastLine();
        state.PauseTiming();
        peakGrowth = std::max(peakGrowth, static_cast<long>(peakResidentBytes() / 1024) - start);
        handle->setReadabilityHandler(nullptr);
        state.ResumeTiming();
    }
    state.counters["peak_rss_growth_KiB"] = static_cast<double>(peakGrowth);
    state.counters["lines_arrived"] = static_cast<double>(arrived);
    state.SetItemsProcessed(state.iterations() * lines);
}

// Into the application's log, as the plug-in relays.
void BM_RelayedReaderLog(benchmark::State& state) {
    relay(state, [](std::string_view line) { HaldenCCProcessingAppPlugin::logTavrixEntry(line); });
}

// The relay alone: lines found, card numbers masked, the last one logged.
void BM_RelayedReaderLogLinesOnly(benchmark::State& state) {
    relay(state, [](std::string_view line) {
        auto masked = TavrixLogRelay::maskingCardNumbers(line);
        benchmark::DoNotOptimize(masked);
        if (line == lastLine)
            HaldenCCProcessingAppPlugin::logTavrixEntry(line);
    });
}

// The same lines and levels straight into VKTDiagnostics, as the relay writes each one.
void BM_DirectDiagnosticsWrites(benchmark::State& state) {
    const std::int64_t lines = state.range(0);
    const auto& diagnostics = VKTDiagnostics::shared();
    long peakGrowth = 0;
    std::int64_t arrived = 0;
    for (auto _ : state) {
        state.PauseTiming();
        sink()->reset();
        resetPeakResident();
        const auto start = static_cast<long>(residentBytes() / 1024);
        state.ResumeTiming();
        // From a thread of its own, as the relay writes from its file's queue.
        std::thread writer([&] {
            for (std::int64_t i = 0; i < lines; ++i) {
                const auto level =
                    i % 50 == 0 ? VKTDiagnosticLevel::warning : VKTDiagnosticLevel::info;
                diagnostics->write(level, HaldenCCProcessing_Device::Log::TAVRIX_TAG, readerLine(i),
                                   true);
            }
            diagnostics->write(VKTDiagnosticLevel::error,
                               HaldenCCProcessing_Device::Log::TAVRIX_TAG, lastLine, false);
        });
        writer.join();
        arrived = sink()->waitForLastLine();
        peakGrowth = std::max(peakGrowth, static_cast<long>(peakResidentBytes() / 1024) - start);
    }
    state.counters["peak_rss_growth_KiB"] = static_cast<double>(peakGrowth);
    state.counters["lines_arrived"] = static_cast<double>(arrived);
    state.SetItemsProcessed(state.iterations() * lines);
}

BENCHMARK(BM_RelayedReaderLogLinesOnly)->Arg(100'000)->Arg(1'000'000)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RelayedReaderLog)->Arg(100'000)->Arg(1'000'000)->Iterations(1)->UseRealTime();
BENCHMARK(BM_DirectDiagnosticsWrites)->Arg(100'000)->Arg(1'000'000)->Iterations(1)->UseRealTime();

// Prints the table as usual and remembers the rates and memory for the summary.
class RelayReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (auto rate = run.counters.find("items_per_second"); rate != run.counters.end())
                rates[run.benchmark_name()] = rate->second.value;
            if (auto peak = run.counters.find("peak_rss_growth_KiB"); peak != run.counters.end())
                peaks[run.benchmark_name()] = peak->second.value;
        }
    }
    std::map<std::string, double> rates;
    std::map<std::string, double> peaks;
};

}  // namespace

int main(int argc, char** argv) {
    TemporaryHome home;
    VKTDiagnostics::shared()->setLevel(VKTDiagnosticLevel::info);
    const auto previous = OSLogSetSink(sink());
    benchmark::Initialize(&argc, argv);
    RelayReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* lines : {"100000", "1000000"}) {
        const std::string suffix = std::string("/") + lines + "/iterations:1/real_time";
        const double relayed = reporter.rates["BM_RelayedReaderLog" + suffix];
        const double direct = reporter.rates["BM_DirectDiagnosticsWrites" + suffix];
        if (relayed > 0 && direct > 0) {
            std::printf(
                "%s lines: relayed into the log %.0f lines/s, direct writes %.0f lines/s: %.2fx "
                "the time; relay alone %.0f lines/s. Peak memory above the start: %.1f MiB "
                "relaying into the log, %.1f MiB writing directly, %.1f MiB for the relay alone\n",
                lines, relayed, direct, direct / relayed,
                reporter.rates["BM_RelayedReaderLogLinesOnly" + suffix],
                reporter.peaks["BM_RelayedReaderLog" + suffix] / 1024,
                reporter.peaks["BM_DirectDiagnosticsWrites" + suffix] / 1024,
                reporter.peaks["BM_RelayedReaderLogLinesOnly" + suffix] / 1024);
        }
    }
    benchmark::Shutdown();
    OSLogSetSink(previous);
    return 0;
}
