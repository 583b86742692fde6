// What a large body costs in memory on its way into a data task of the HTTP client, beside
// libcurl reading the same route and dropping the bytes (what curl itself costs): (a) a 60 MiB
// answer without Content-Length, which the task holds whole; (b) a gzip bomb (256 MiB of zeros,
// coded three times over, a few kilobytes on the wire) that the task refuses at its 64 MiB bound.
// Each run's peak resident memory above its start is a counter; the program prints the peaks in
// MiB and, for the held body, the peak against the body's own size.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "LoopbackServer/ContentCoding.h"
#include "LoopbackServer/LocalServer.h"
#include "Platform/Foundation/Dispatch.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/TemporaryHome.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "bench/ResidentMemory.h"
#include "bench/TimeReporter.h"

namespace {

constexpr std::size_t unannouncedBytes = std::size_t{60} << 20;
constexpr std::size_t chunk = 64 * 1024;
constexpr std::size_t bombBytes = std::size_t{256} << 20;
constexpr auto patience = std::chrono::seconds(120);
constexpr double mebibyte = 1024.0 * 1024.0;

LocalServer& server() {
    static auto* instance = [] {
        auto* made = new LocalServer();
        // Chunked: no length is announced, so that the client cannot size the body beforehand.
        made->on("GET", "/unannounced", [](const LocalServer::Request&, LocalServer::Response& r) {
            const auto block = std::make_shared<std::string>(chunk, 'q');
            r.set_chunked_content_provider(
                "application/octet-stream", [block](std::size_t offset, httplib::DataSink& sink) {
                    if (offset >= unannouncedBytes)
                        sink.done();
                    else
                        sink.write(block->data(), std::min(chunk, unannouncedBytes - offset));
                    return true;
                });
        });
        static const std::string bomb = gzipOfZeros(bombBytes, 3);
        made->on("GET", "/bomb", [](const LocalServer::Request&, LocalServer::Response& r) {
            r.set_header("Content-Encoding", "gzip, gzip, gzip");
            r.set_content(bomb, "application/octet-stream");
        });
        return made;
    }();
    return *instance;
}

std::shared_ptr<VKTHTTPSession> session() {
    static auto made = [] {
        auto configuration = URLSessionConfiguration::ephemeralConfiguration();
        configuration->setURLCache(nullptr);
        return std::make_shared<VKTHTTPSession>(configuration);
    }();
    return made;
}

// Freed memory goes back to the system before a run starts, so that the run's peak is its own.
void startRun() {
    malloc_trim(0);
    resetPeakResident();
}

double growthMiB(std::size_t start) {
    const std::size_t peak = peakResidentBytes();
    return peak > start ? static_cast<double>(peak - start) / mebibyte : 0.0;
}

// One GET of `path` through the HTTP session, its answer (body or error) held until the peak has
// been read; the body's length, or -1 for an error.
double getThroughTheSession(const std::string& path, double& peakMiB, benchmark::State& state) {
    std::shared_ptr<VKTHTTPResponse> held;
    bool failed = false;
    bool done = false;
    const auto request = std::make_shared<VKTHTTPRequest>(VKTHTTPRequest::Method::get,
                                                          *URL::make(server().url(path)), 120);
    startRun();
    const std::size_t start = residentBytes();
    session()
        ->send<VKTHTTPResponse>(request,
                                [&](Result<std::shared_ptr<VKTHTTPResponse>> result) {
                                    failed = !result;
                                    if (result)
                                        held = result.value();
                                    DispatchQueue::main()->async([&done] { done = true; });
                                })
        ->resume();
    if (!pumpMainQueueUntil([&] { return done; }, patience))
        state.SkipWithError("no answer in time");
    peakMiB = std::max(peakMiB, growthMiB(start));
    return failed || !held || !held->body() ? -1.0 : static_cast<double>(held->body()->size());
}

struct RawCount {
    std::size_t received = 0;
    std::size_t limit = 0;  // 0: none
};

std::size_t countAndDrop(char*, std::size_t size, std::size_t count, void* context) {
    auto& raw = *static_cast<RawCount*>(context);
    raw.received += size * count;
    return raw.limit && raw.received > raw.limit ? 0 : size * count;
}

// The same GET through libcurl, decoding what it is sent and dropping the bytes; stops past
// `limit` decoded bytes, as the task's bound does.
void getThroughRawLibcurl(const std::string& path, std::size_t limit, double& peakMiB) {
    RawCount raw{0, limit};
    CURL* handle = curl_easy_init();
    const std::string url = server().url(path);
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, countAndDrop);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &raw);
    startRun();
    const std::size_t start = residentBytes();
    curl_easy_perform(handle);
    peakMiB = std::max(peakMiB, growthMiB(start));
    curl_easy_cleanup(handle);
}

void BM_UnannouncedBodyThroughADataTask(benchmark::State& state) {
    double peak = 0;
    double body = 0;
    for (auto _ : state)
        body = getThroughTheSession("/unannounced", peak, state);
    if (body != static_cast<double>(unannouncedBytes))
        state.SkipWithError("the body did not arrive whole");
    state.counters["peak_growth_MiB"] = peak;
    state.counters["body_MiB"] = body / mebibyte;
}

void BM_UnannouncedBodyThroughRawLibcurl(benchmark::State& state) {
    double peak = 0;
    for (auto _ : state)
        getThroughRawLibcurl("/unannounced", 0, peak);
    state.counters["peak_growth_MiB"] = peak;
}

void BM_GzipBombThroughADataTask(benchmark::State& state) {
    double peak = 0;
    for (auto _ : state) {
        if (getThroughTheSession("/bomb", peak, state) >= 0)
            state.SkipWithError("the bomb was not refused");
    }
    state.counters["peak_growth_MiB"] = peak;
}

void BM_GzipBombThroughRawLibcurl(benchmark::State& state) {
    double peak = 0;
    for (auto _ : state)
        getThroughRawLibcurl(
            "/bomb", static_cast<std::size_t>(VKTHTTPSession::defaultMaximumBodySize), peak);
    state.counters["peak_growth_MiB"] = peak;
}

BENCHMARK(BM_UnannouncedBodyThroughADataTask)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_UnannouncedBodyThroughRawLibcurl)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_GzipBombThroughADataTask)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_GzipBombThroughRawLibcurl)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    TemporaryHome home;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)VKTVeltra::shared()->userAgent();
    (void)server();
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto peak = [&](const char* name) { return reporter.counters[name]["peak_growth_MiB"]; };
    std::printf(
        "\n60 MiB without Content-Length: peak +%.1f MiB through a data task (%.2fx the body), "
        "+%.1f MiB through raw libcurl dropping it\n",
        peak("BM_UnannouncedBodyThroughADataTask"),
        peak("BM_UnannouncedBodyThroughADataTask") / (unannouncedBytes / mebibyte),
        peak("BM_UnannouncedBodyThroughRawLibcurl"));
    std::printf(
        "gzip bomb refused at 64 MiB: peak +%.1f MiB through a data task (%.2fx the bound), "
        "+%.1f MiB through raw libcurl\n",
        peak("BM_GzipBombThroughADataTask"),
        peak("BM_GzipBombThroughADataTask") /
            (static_cast<double>(VKTHTTPSession::defaultMaximumBodySize) / mebibyte),
        peak("BM_GzipBombThroughRawLibcurl"));
    return 0;
}
