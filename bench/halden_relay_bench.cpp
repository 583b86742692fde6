// The card reader's log relayed into the application's log: a reader log growing by 100,000 and
// by 1,000,000 lines, written in 64 KiB pieces, followed through the file's readability handler
// and the relay (lines, UTF-8, markers, card-number masking) into VKTDiagnostics, beside direct
// VKTDiagnostics writes of the same lines at the same levels in the same run, and the relay alone
// (lines found and masked, nothing logged). The log starts every run at its quota, as a
// long-running application's does, so that its lines roll the oldest quarter over as they come.
// Sides in random interleaving, medians of five (`--rounds=N` for another number).
//
// Goals: 1,000,000 lines relayed within 1.2x ten times the cost of 100,000 (the cost linear in
// the work), and no log call of the writer longer than 50 ms in any run (a roll-over holds back
// no writer). Each run's peak resident memory above its start is a figure: the relay's own stays
// flat in the file's size (it reads the file piece by piece).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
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
#include "bench/Listing.h"
#include "bench/ResidentMemory.h"
#include "bench/SideBySide.h"
#include "bench/TimeReporter.h"

namespace {

constexpr const char* lastLine = "[ERROR] qx-end of the reader log";
constexpr std::int64_t smallLog = 100'000;
constexpr std::int64_t largeLog = 1'000'000;

// Counts the lines that reach the system log and the log store's roll-overs, and tells when the
// last line arrived; keeps nothing else.
class CountingSink final : public OSLogSink {
  public:
    void write(const OSLogEntry& entry) override {
        std::lock_guard lock(mutex_);
        if (entry.source == OSLogEntry::Source::nsLog) {
            if (entry.message.find("DiagnosticDataStore: Rolling entries took") !=
                std::string::npos) {
                ++rolls_;
                changed_.notify_all();
            }
            return;
        }
        ++count_;
        if (entry.message.find(lastLine) == std::string::npos)
            return;
        done_ = true;
        changed_.notify_all();
    }
    // The lines since the last call, the last line's included.
    std::int64_t waitForLastLine() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return done_; });
        done_ = false;
        return std::exchange(count_, 0);
    }
    void waitForRolls(std::int64_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return rolls_ >= count; });
    }
    std::int64_t rolls() {
        std::lock_guard lock(mutex_);
        return rolls_;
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
    std::int64_t rolls_ = 0;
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

// The longest log call of the writer in any run of a benchmark, by name; the runs that failed
// leave theirs out.
std::map<std::string, double>& longestCallSeconds() {
    static std::map<std::string, double> longest;
    return longest;
}

// The writer's log calls, timed one by one (its clock read costs both sizes alike).
class TimedCalls {
  public:
    template <class Call>
    void time(Call&& call) {
        const auto begin = std::chrono::steady_clock::now();
        call();
        const auto took = std::chrono::steady_clock::now() - begin;
        if (took > longest_.load(std::memory_order_relaxed))
            longest_.store(took, std::memory_order_relaxed);
    }
    double longestSeconds() const {
        return std::chrono::duration<double>(longest_.load(std::memory_order_relaxed)).count();
    }

  private:
    std::atomic<std::chrono::steady_clock::duration> longest_{};
};

// A run's figures: its peak memory above its start, the lines that arrived (a run where fewer
// than the `logged` arrived failed), the roll-overs that ended during it, and its longest log
// call.
void report(benchmark::State& state, const std::string& name, std::int64_t lines,
            std::int64_t logged, long peakGrowthKiB, std::int64_t arrived, std::int64_t rolls,
            const TimedCalls& calls) {
    state.counters["peak_rss_growth_KiB"] = static_cast<double>(peakGrowthKiB);
    state.counters["lines_arrived"] = static_cast<double>(arrived);
    state.counters["roll_overs"] = static_cast<double>(rolls);
    state.counters["longest_call_ms"] = calls.longestSeconds() * 1e3;
    state.SetItemsProcessed(state.iterations() * lines);
    if (arrived < logged) {
        state.SkipWithError("lines of the reader log did not arrive");
        return;
    }
    auto& longest = longestCallSeconds()[name];
    longest = std::max(longest, calls.longestSeconds());
}

// Writes `lines` reader lines to a new log file that the relay follows into `handleLine`, which
// logs `logged` of them, and waits for the last one.
void relay(benchmark::State& state, const std::string& name, std::int64_t lines,
           std::int64_t logged, const TavrixLogRelay::LineHandler& handleLine) {
    const auto path = ApplicationHome::cachesDirectory() / "tavrix-bench.log";
    long peakGrowth = 0;
    std::int64_t arrived = 0;
    std::int64_t rolls = 0;
    TimedCalls calls;
    for (auto _ : state) {
        state.PauseTiming();
        sink()->reset();
        std::filesystem::remove(path);
        FileDescriptor out(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
        auto handle = TavrixLogRelay::follow(
            path.string(), std::make_shared<TavrixLogRelay>([&](std::string_view line) {
                calls.time([&] { handleLine(line); });
            }));
        resetPeakResident();
        const auto start = static_cast<long>(residentBytes() / 1024);
        const auto rollsBefore = sink()->rolls();
        state.ResumeTiming();
        {
            sidebyside::CountedOnEveryThread counted;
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
        }
        state.PauseTiming();
        rolls = sink()->rolls() - rollsBefore;
        peakGrowth = std::max(peakGrowth, static_cast<long>(peakResidentBytes() / 1024) - start);
        handle->setReadabilityHandler(nullptr);
        state.ResumeTiming();
    }
    report(state, name, lines, logged, peakGrowth, arrived, rolls, calls);
}

// Into the application's log, as the plug-in relays.
void BM_RelayedReaderLog(benchmark::State& state, const std::string& name, std::int64_t lines) {
    relay(state, name, lines, lines + 1,
          [](std::string_view line) { HaldenCCProcessingAppPlugin::logTavrixEntry(line); });
}

// The relay alone: lines found, card numbers masked, the last one logged.
void BM_RelayedReaderLogLinesOnly(benchmark::State& state, const std::string& name,
                                  std::int64_t lines) {
    relay(state, name, lines, 1, [](std::string_view line) {
        auto masked = TavrixLogRelay::maskingCardNumbers(line);
        benchmark::DoNotOptimize(masked);
        if (line == lastLine)
            HaldenCCProcessingAppPlugin::logTavrixEntry(line);
    });
}

// The same lines and levels straight into VKTDiagnostics, as the relay writes each one.
void BM_DirectDiagnosticsWrites(benchmark::State& state, const std::string& name,
                                std::int64_t lines) {
    const auto& diagnostics = VKTDiagnostics::shared();
    long peakGrowth = 0;
    std::int64_t arrived = 0;
    std::int64_t rolls = 0;
    TimedCalls calls;
    for (auto _ : state) {
        state.PauseTiming();
        sink()->reset();
        resetPeakResident();
        const auto start = static_cast<long>(residentBytes() / 1024);
        const auto rollsBefore = sink()->rolls();
        state.ResumeTiming();
        {
            sidebyside::CountedOnEveryThread counted;
            // From a thread of its own, as the relay writes from its file's queue.
            std::thread writer([&] {
                for (std::int64_t i = 0; i < lines; ++i) {
                    const auto level =
                        i % 50 == 0 ? VKTDiagnosticLevel::warning : VKTDiagnosticLevel::info;
                    auto line = readerLine(i);
                    calls.time([&] {
                        diagnostics->write(level, HaldenCCProcessing_Device::Log::TAVRIX_TAG,
                                           std::move(line), true);
                    });
                }
                calls.time([&] {
                    diagnostics->write(VKTDiagnosticLevel::error,
                                       HaldenCCProcessing_Device::Log::TAVRIX_TAG, lastLine, false);
                });
            });
            writer.join();
            arrived = sink()->waitForLastLine();
        }
        state.PauseTiming();
        rolls = sink()->rolls() - rollsBefore;
        peakGrowth = std::max(peakGrowth, static_cast<long>(peakResidentBytes() / 1024) - start);
        state.ResumeTiming();
    }
    report(state, name, lines, lines + 1, peakGrowth, arrived, rolls, calls);
}

// Fills the log to its quota: writes lines until its first roll-over has ended.
void fillTheLogToItsQuota() {
    const auto& diagnostics = VKTDiagnostics::shared();
    const auto rolls = sink()->rolls();
    std::atomic<bool> rolled{false};
    std::thread writer([&] {
        for (std::int64_t i = 0; !rolled.load(); ++i)
            diagnostics->write(VKTDiagnosticLevel::info, HaldenCCProcessing_Device::Log::TAVRIX_TAG,
                               readerLine(i), true);
    });
    sink()->waitForRolls(rolls + 1);
    rolled = true;
    writer.join();
    diagnostics->write(VKTDiagnosticLevel::error, HaldenCCProcessing_Device::Log::TAVRIX_TAG,
                       lastLine, false);
    sink()->waitForLastLine();
}

void registerBenchmarks(int rounds) {
    using Function = void (*)(benchmark::State&, const std::string&, std::int64_t);
    const std::pair<const char*, Function> sides[] = {
        {"BM_RelayedReaderLogLinesOnly", BM_RelayedReaderLogLinesOnly},
        {"BM_RelayedReaderLog", BM_RelayedReaderLog},
        {"BM_DirectDiagnosticsWrites", BM_DirectDiagnosticsWrites},
    };
    for (const auto& [name, function] : sides) {
        for (const std::int64_t lines : {smallLog, largeLog}) {
            const auto key = std::string(name) + "/" + std::to_string(lines);
            benchmark::RegisterBenchmark(key.c_str(), function, key, lines)
                ->Iterations(1)
                ->Repetitions(rounds)
                ->ReportAggregatesOnly(rounds > 1)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
}

// What the goals and figures are made of, by benchmark name: its median seconds and counters.
struct Figures {
    const TimeReporter& reporter;
    double seconds(const std::string& name) const { return sidebyside::seconds(reporter, name); }
    double counter(const std::string& name, const char* counter) const {
        const auto found = reporter.counters.find(name);
        if (found == reporter.counters.end())
            return 0;
        const auto value = found->second.find(counter);
        return value == found->second.end() ? 0 : value->second;
    }
    // The longest log call of any run of the two sizes; 0 ("not measured") when either failed.
    double longestCallMilliseconds(const std::string& side) const {
        const auto small = side + "/" + std::to_string(smallLog);
        const auto large = side + "/" + std::to_string(largeLog);
        if (seconds(small) <= 0 || seconds(large) <= 0)
            return 0;
        auto& longest = longestCallSeconds();
        return std::max(longest[small], longest[large]) * 1e3;
    }
};

void printFigures(const Figures& figures) {
    for (const auto lines : {smallLog, largeLog}) {
        const std::string size = "/" + std::to_string(lines);
        const double relayed = figures.seconds("BM_RelayedReaderLog" + size);
        const double direct = figures.seconds("BM_DirectDiagnosticsWrites" + size);
        const double alone = figures.seconds("BM_RelayedReaderLogLinesOnly" + size);
        std::printf(
            "%lld lines: relayed into the log %s, direct writes %s (%s the relay's "
            "time), the relay alone %s; roll-overs a run %.0f relaying, %.0f writing "
            "directly; peak memory above the start %.1f MiB relaying into the log, %.1f MiB "
            "writing directly, %.1f MiB for the relay alone\n",
            static_cast<long long>(lines), sidebyside::milliseconds(relayed, 0).c_str(),
            sidebyside::milliseconds(direct, 0).c_str(),
            sidebyside::times(relayed > 0 ? direct / relayed : 0.0).c_str(),
            sidebyside::milliseconds(alone, 0).c_str(),
            figures.counter("BM_RelayedReaderLog" + size, "roll_overs"),
            figures.counter("BM_DirectDiagnosticsWrites" + size, "roll_overs"),
            figures.counter("BM_RelayedReaderLog" + size, "peak_rss_growth_KiB") / 1024,
            figures.counter("BM_DirectDiagnosticsWrites" + size, "peak_rss_growth_KiB") / 1024,
            figures.counter("BM_RelayedReaderLogLinesOnly" + size, "peak_rss_growth_KiB") / 1024);
    }
    const auto growth = [&](const std::string& side) {
        const double small = figures.seconds(side + "/" + std::to_string(smallLog));
        const double large = figures.seconds(side + "/" + std::to_string(largeLog));
        return small > 0 ? large / (10 * small) : 0.0;
    };
    sidebyside::printRatio("relaying 1000000 lines against ten times 100000",
                           growth("BM_RelayedReaderLog"), sidebyside::Goal::atMost(1.2));
    sidebyside::printGoal("the longest log call relaying",
                          figures.longestCallMilliseconds("BM_RelayedReaderLog"),
                          sidebyside::Goal::atMost(50), "ms");
    sidebyside::printGoal("the longest log call writing directly",
                          figures.longestCallMilliseconds("BM_DirectDiagnosticsWrites"),
                          sidebyside::Goal::atMost(50), "ms");
    const double direct = growth("BM_DirectDiagnosticsWrites");
    if (direct > 0)
        std::printf("direct writes, 1000000 lines against ten times 100000: %s\n",
                    sidebyside::times(direct).c_str());
    else
        std::printf("direct writes, 1000000 lines against ten times 100000: not measured\n");
}

}  // namespace

int main(int argc, char** argv) {
    registerBenchmarks(sidebyside::roundsFromArguments(argc, argv, 5));
    if (listing::requested(argc, argv))
        return listing::list(argc, argv);
    TemporaryHome home;
    VKTDiagnostics::shared()->setLevel(VKTDiagnosticLevel::info);
    const auto previous = OSLogSetSink(sink());
    fillTheLogToItsQuota();
    TimeReporter reporter;
    if (!sidebyside::runInterleaved(argc, argv, reporter))
        return 1;
    printFigures(Figures{reporter});
    OSLogSetSink(previous);
    return 0;
}
