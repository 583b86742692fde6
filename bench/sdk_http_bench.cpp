// The HTTP client against the transport under it, measured in the same run on TestSupport's
// loopback server: (a) small GETs one after another through VKTHTTPSession beside the same GETs
// through one reused libcurl handle, each way in a benchmark of its own and, with the same raw
// handle carried across the session's three thread hand-offs (the least those cost; the goal's
// baseline) and across two (the least any asynchronous client makes), in turns of 50 requests in
// one (steadier on a shared host); (b) 1,000 small GETs with 50 in flight at a time beside
// libcurl's multi interface doing the same with 50 handles; (c) a 200 MB body read through a
// stream task beside libcurl reading it raw. The client's callers wait on the main queue, as an
// application's do. Each case prints the ratio to its raw transport; the
// URL session under the client is measured too, to show which layer the time goes to.
//
// After the timings it prints what a small GET costs, for the session and for raw libcurl multi,
// one request in flight and 50 (and the raw handle across the three hand-offs, one at a time):
// heap allocations (counted by the program's own malloc) and, when valgrind is installed,
// instructions (callgrind), on every thread of a child process of this program that sends its
// requests to this process's loopback server (so that the server's threads count on neither
// side), and, as a partial figure, on the thread that runs the transfers alone (SDKHTTPCosts.cpp).
// The server, the session and the ways a GET is sent are in SDKHTTPWays.h.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fmt/format.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "TestSupport/TemporaryHome.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "bench/Listing.h"
#include "bench/SDKHTTPCosts.h"
#include "bench/SDKHTTPWays.h"
#include "bench/SideBySide.h"
#include "bench/TimeReporter.h"

namespace {

using namespace sdkhttpbench;

constexpr std::size_t smallRequests = 1000;
constexpr std::size_t concurrentRequests = 1000;

// 1,000 small GETs one after another through `get`, a caller waiting on the main queue.
void smallGETs(benchmark::State& state, bool (*get)(MainQueueLatch&)) {
    MainQueueLatch latch;
    bool failed = false;
    for (auto _ : state) {
        for (std::size_t i = 0; i < smallRequests; ++i)
            failed |= !get(latch);
    }
    if (failed)
        state.SkipWithError("a request failed");
    state.SetItemsProcessed(state.iterations() * smallRequests);
}

void BM_SmallGETsThroughTheHTTPSession(benchmark::State& state) {
    smallGETs(state, getThroughTheHTTPSession);
}

void BM_SmallGETsThroughTheURLSession(benchmark::State& state) {
    smallGETs(state, getThroughTheURLSession);
}

void BM_SmallGETsThroughRawLibcurl(benchmark::State& state) {
    RawLibcurl raw("/small");
    for (auto _ : state) {
        for (std::size_t i = 0; i < smallRequests; ++i) {
            if (!raw.get())
                state.SkipWithError("a request failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * smallRequests);
}

// The ways in turns of 50 requests, 1,000 requests each, in rotating order: a change in the
// host's speed during the run (a virtual machine's neighbours) reaches all alike, so their ratios
// hold better than those of the benchmarks above, which run one after another. The ways: the
// HTTP session, the URL session under it, the raw handle, the raw handle across the session's
// three hand-offs (the goal's baseline) and across two. Counters: each way's time per request.
void BM_SmallGETsInTurns(benchmark::State& state) {
    constexpr std::size_t turn = 50;
    constexpr int ways = 5;
    using Seconds = std::chrono::duration<double>;
    MainQueueLatch latch;
    RawLibcurl raw("/small");
    HandedOffRawLibcurl handedOff;
    HandedOffRawLibcurl handedOffTwice(false);
    bool failed = false;
    Seconds spent[ways]{};
    for (auto _ : state) {
        for (std::size_t done = 0; done < smallRequests; done += turn) {
            // Each turn starts with another way, so that no way always follows the same one.
            for (int step = 0; step < ways; ++step) {
                const auto way = static_cast<int>((done / turn + step) % ways);
                const auto start = std::chrono::steady_clock::now();
                for (std::size_t i = 0; i < turn; ++i) {
                    switch (way) {
                        case 0:
                            failed |= !getThroughTheHTTPSession(latch);
                            break;
                        case 1:
                            failed |= !getThroughTheURLSession(latch);
                            break;
                        case 2:
                            failed |= !raw.get();
                            break;
                        case 3:
                            failed |= !handedOff.get(latch);
                            break;
                        default:
                            failed |= !handedOffTwice.get(latch);
                            break;
                    }
                }
                spent[way] += std::chrono::steady_clock::now() - start;
            }
        }
    }
    if (failed)
        state.SkipWithError("a request failed");
    const double requests = static_cast<double>(state.iterations() * smallRequests);
    state.counters["session_us"] = spent[0].count() / requests * 1e6;
    state.counters["url_session_us"] = spent[1].count() / requests * 1e6;
    state.counters["raw_us"] = spent[2].count() / requests * 1e6;
    state.counters["handed_off_raw_us"] = spent[3].count() / requests * 1e6;
    state.counters["handed_off_twice_raw_us"] = spent[4].count() / requests * 1e6;
}

void BM_ConcurrentGETsThroughTheHTTPSession(benchmark::State& state) {
    MainQueueLatch latch;
    for (auto _ : state) {
        if (!concurrentGETsThroughTheHTTPSession(latch, concurrentRequests, concurrency))
            state.SkipWithError("a request failed");
    }
    state.SetItemsProcessed(state.iterations() * concurrentRequests);
}

void BM_ConcurrentGETsThroughRawLibcurlMulti(benchmark::State& state) {
    RawMulti raw(concurrency);
    for (auto _ : state) {
        if (!raw.get(concurrentRequests))
            state.SkipWithError("a request failed");
    }
    state.SetItemsProcessed(state.iterations() * concurrentRequests);
}

// The session and raw multi take turns at 1,000 GETs with 50 in flight, 15 rounds, the first of
// a round alternating; counters: each way's median rate, whose ratio is the one held to its goal.
void BM_ConcurrentGETsInTurns(benchmark::State& state) {
    constexpr int rounds = 15;
    MainQueueLatch latch;
    RawMulti raw(concurrency);
    bool failed = false;
    std::vector<double> medians;
    for (auto _ : state) {
        medians =
            sidebyside::mediansInTurns(rounds, {[&] {
                                                    failed |= !concurrentGETsThroughTheHTTPSession(
                                                        latch, concurrentRequests, concurrency);
                                                },
                                                [&] { failed |= !raw.get(concurrentRequests); }});
    }
    if (failed)
        state.SkipWithError("a request failed");
    state.counters["session_rps"] = static_cast<double>(concurrentRequests) / medians[0];
    state.counters["raw_multi_rps"] = static_cast<double>(concurrentRequests) / medians[1];
}

// The whole body read through a stream task; the bytes read.
std::size_t readThroughAStreamTask(MainQueueLatch& latch, benchmark::State& state) {
    static const URL url = *URL::make(serverURL("/large"));
    std::vector<std::uint8_t> buffer(streamChunk);
    std::shared_ptr<InputStream> stream;
    auto request = std::make_shared<VKTHTTPRequest>(VKTHTTPRequest::Method::get, url, 30);
    session()
        ->stream<VKTBodyStreamResponse>(request,
                                        [&](Result<std::shared_ptr<VKTBodyStreamResponse>> result) {
                                            if (result)
                                                stream = result.value()->bodyStream();
                                            latch.arrive();
                                        })
        ->resume();
    latch.wait(state);
    if (!stream)
        return 0;
    stream->open();
    std::size_t total = 0;
    while (true) {
        const auto count = stream->read(buffer.data(), buffer.size());
        if (count <= 0)
            break;
        total += static_cast<std::size_t>(count);
    }
    stream->close();
    return total;
}

// The whole body read by libcurl, on a new connection, into nothing; the bytes read.
std::size_t readThroughRawLibcurl() {
    RawLibcurl raw("/large");
    return raw.get() ? raw.received() : 0;
}

void BM_StreamedBodyThroughAStreamTask(benchmark::State& state) {
    MainQueueLatch latch;
    for (auto _ : state) {
        sidebyside::CountedOnEveryThread counted;
        if (readThroughAStreamTask(latch, state) != streamedBytes)
            state.SkipWithError("short body");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(streamedBytes));
}

void BM_StreamedBodyThroughRawLibcurl(benchmark::State& state) {
    for (auto _ : state) {
        sidebyside::CountedOnEveryThread counted;
        if (readThroughRawLibcurl() != streamedBytes)
            state.SkipWithError("transfer failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(streamedBytes));
}

// Both ways in turns, one body each per iteration and each way first every other time, for the
// same reason as the small GETs in turns. Counters: each way's rate in MB/s.
void BM_StreamedBodyInTurns(benchmark::State& state) {
    using Seconds = std::chrono::duration<double>;
    MainQueueLatch latch;
    Seconds spent[2]{};
    std::int64_t round = 0;
    for (auto _ : state) {
        for (int step = 0; step < 2; ++step) {
            const auto way = static_cast<int>((round + step) % 2);
            const auto start = std::chrono::steady_clock::now();
            const std::size_t read =
                way == 0 ? readThroughAStreamTask(latch, state) : readThroughRawLibcurl();
            spent[way] += std::chrono::steady_clock::now() - start;
            if (read != streamedBytes)
                state.SkipWithError("short body");
        }
        ++round;
    }
    const double megabytes = static_cast<double>(state.iterations() * streamedBytes) / 1e6;
    state.counters["stream_MBps"] = megabytes / spent[0].count();
    state.counters["raw_MBps"] = megabytes / spent[1].count();
}

BENCHMARK(BM_SmallGETsThroughTheHTTPSession)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmallGETsThroughTheURLSession)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmallGETsThroughRawLibcurl)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmallGETsInTurns)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConcurrentGETsThroughTheHTTPSession)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConcurrentGETsThroughRawLibcurlMulti)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConcurrentGETsInTurns)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_StreamedBodyThroughAStreamTask)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_StreamedBodyThroughRawLibcurl)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_StreamedBodyInTurns)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The goals of the timings, set from their measure on three pinned cores of a shared machine,
// where the time of all three moves with the load and the instructions (the counts below) hold:
// - small GETs one at a time, in turns, against the plain reused handle on the caller's thread:
//   1.8-2.8x at load average 11-39, of which the same handle carried across the session's three
//   hand-offs (caller, loading thread, delegate thread, main queue: the floor of the session's
//   threading, printed beside it) takes 1.6-2.0x: three thread wake-ups a request, which the load
//   makes slower; in instructions 2.1x raw multi's (goal 2.2x below);
// - 50 in flight, in turns, the session's throughput against raw multi's: 0.67-1.08x at load
//   11-39. The session does 1.9x raw multi's instructions a request (goal 2.0x below) on three
//   threads, raw multi on one; sharing three cores with the in-process server's threads, the
//   ratio falls to what the instructions allow when the cores are busy;
// - the 200 MB stream's rate against raw libcurl's, which drops the bytes unread: 0.71-0.99x.
//   The stream copies each byte twice (curl's buffer into the stream's blocks on the loading
//   thread, the blocks into the reader's buffer), 400 MB a body, which the memory traffic of
//   neighbours slows.
constexpr double kSmallGETsGoal = 3.0;
constexpr double kConcurrentGoal = 0.6;
constexpr double kStreamGoal = 0.7;

}  // namespace

int main(int argc, char** argv) {
    bool countsOnly = false;
    bool timingsOnly = false;
    std::string_view count;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.starts_with(countFlag)) {
            count = argument.substr(countFlag.size());
            continue;
        }
        if (argument.starts_with(serverFlag)) {
            parentServer() = argument.substr(serverFlag.size());
            continue;
        }
        if (argument.starts_with(headersFlag)) {
            headerFieldsFile() = argument.substr(headersFlag.size());
            continue;
        }
        countsOnly |= argument == "--counts-only";
        // Without the counts, whose run under callgrind would cloud a profile of the timings.
        if (argument == "--timings-only")
            timingsOnly = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    if (listing::requested(argc, argv))
        return listing::list(argc, argv);
    TemporaryHome home;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // Built on the main thread before the first request asks for it.
    (void)VKTVeltra::shared()->userAgent();
    if (!count.empty())
        return parentServer().empty() ? 2 : countInChild(count);
    if (countsOnly) {
        printPerRequestCosts(argv[0]);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TimeReporter reporter;
    sidebyside::printLoad("Before");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    sidebyside::printLoad("After");
    auto time = [&](const char* name) {
        auto found = reporter.seconds.find(name);
        return found == reporter.seconds.end() ? 0.0 : found->second;
    };
    const double session = time("BM_SmallGETsThroughTheHTTPSession");
    const double platform = time("BM_SmallGETsThroughTheURLSession");
    const double raw = time("BM_SmallGETsThroughRawLibcurl");
    const double concurrent = time("BM_ConcurrentGETsThroughTheHTTPSession");
    const double rawMulti = time("BM_ConcurrentGETsThroughRawLibcurlMulti");
    const double streamed = time("BM_StreamedBodyThroughAStreamTask");
    const double rawStream = time("BM_StreamedBodyThroughRawLibcurl");
    if (session > 0 && raw > 0) {
        std::printf(
            "\n%zu small GETs, one way after the other: HTTP session %.1f ms, raw libcurl %.1f ms "
            "(ratio %.2f)\n",
            smallRequests, session * 1000, raw * 1000, session / raw);
        if (platform > 0)
            std::printf("  of which the URL session under it: %.1f ms (ratio %.2f)\n",
                        platform * 1000, platform / raw);
    }
    if (auto turns = reporter.counters.find("BM_SmallGETsInTurns");
        turns != reporter.counters.end()) {
        auto& perRequest = turns->second;
        const double rawTime = perRequest["raw_us"];
        const double handedOff = perRequest["handed_off_raw_us"];
        const double handedOffTwice = perRequest["handed_off_twice_raw_us"];
        std::printf(
            "%zu small GETs each, in turns of 50: HTTP session %.0f us, raw libcurl %.0f us a "
            "request (ratio %.2f); the URL session under it %.0f us (ratio %.2f)\n",
            smallRequests, perRequest["session_us"], rawTime, perRequest["session_us"] / rawTime,
            perRequest["url_session_us"], perRequest["url_session_us"] / rawTime);
        std::printf(
            "  raw libcurl handed from the caller to a loading thread to a delegate thread and "
            "back, as the session does: %.0f us (ratio %.2f); without the delegate thread %.0f "
            "us (ratio %.2f)\n",
            handedOff, handedOff / rawTime, handedOffTwice, handedOffTwice / rawTime);
    }
    {
        // 0 where the benchmark did not run or failed: "not measured".
        const auto turns = reporter.counters.find("BM_SmallGETsInTurns");
        const auto perRequest = [&](const char* way) {
            if (turns == reporter.counters.end())
                return 0.0;
            const auto found = turns->second.find(way);
            return found == turns->second.end() ? 0.0 : found->second;
        };
        const double rawTime = perRequest("raw_us");
        const double floor = rawTime > 0 ? perRequest("handed_off_raw_us") / rawTime : 0;
        sidebyside::printRatio(
            "small GETs one at a time, in turns, session against the plain reused handle (the "
            "three hand-offs alone: " +
                (floor > 0 ? fmt::format("{:.2f}x", floor) : std::string("not measured")) + ")",
            rawTime > 0 ? perRequest("session_us") / rawTime : 0,
            sidebyside::Goal::atMost(kSmallGETsGoal));
    }
    if (concurrent > 0 && rawMulti > 0) {
        std::printf(
            "%zu GETs, %d in flight: HTTP session %.0f/s, raw libcurl multi %.0f/s "
            "(throughput ratio %.2f)\n",
            concurrentRequests, concurrency, concurrentRequests / concurrent,
            concurrentRequests / rawMulti, rawMulti / concurrent);
    }
    {
        // Empty where the benchmark did not run or failed: its lines read "not measured".
        auto& rates = reporter.counters["BM_ConcurrentGETsInTurns"];
        std::printf(
            "%zu GETs, %d in flight, in turns: HTTP session %.0f/s, raw libcurl multi %.0f/s "
            "(medians of 15 rounds)\n",
            concurrentRequests, concurrency, rates["session_rps"], rates["raw_multi_rps"]);
        sidebyside::printRatio("50 in flight, session against raw multi, throughput",
                               rates["session_rps"] / rates["raw_multi_rps"],
                               sidebyside::Goal::atLeast(kConcurrentGoal));
    }
    if (streamed > 0 && rawStream > 0) {
        std::printf(
            "200 MB body, one way after the other: stream task %.0f MB/s, raw libcurl %.0f MB/s "
            "(rate ratio %.2f)\n",
            streamedBytes / streamed / 1e6, streamedBytes / rawStream / 1e6, rawStream / streamed);
    }
    {
        auto& rates = reporter.counters["BM_StreamedBodyInTurns"];
        std::printf("200 MB body, in turns: stream task %.0f MB/s, raw libcurl %.0f MB/s\n",
                    rates["stream_MBps"], rates["raw_MBps"]);
        sidebyside::printRatio("200 MB body, in turns, stream task's rate against raw libcurl's",
                               rates["stream_MBps"] / rates["raw_MBps"],
                               sidebyside::Goal::atLeast(kStreamGoal));
    }
    if (!timingsOnly)
        printPerRequestCosts(argv[0]);
    benchmark::Shutdown();
    curl_global_cleanup();
    return 0;
}
