// What 10,000 sequential GETs on one HTTP session leave behind in memory, beside libcurl doing
// the same GETs on one handle (what curl itself keeps). Two roads: the same URL each time, and a
// new URL each time (an API whose requests name their item), with the session's cache as the
// shared session has it (in memory and on disk) and without one. Each run's resident memory above
// its start (after freed memory went back to the system) is a counter at 1,000, 5,000 and 10,000
// requests; a bounded client levels off, one that keeps something per request grows with them.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

#include "LoopbackServer/LocalServer.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/URLLoading/URLCache.h"
#include "Platform/URLLoading/URLSessionConfiguration.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/TemporaryHome.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "bench/ResidentMemory.h"
#include "bench/TimeReporter.h"

namespace {

constexpr int requestCount = 10'000;
constexpr int checkpoints[] = {1'000, 5'000, 10'000};
constexpr double mebibyte = 1024.0 * 1024.0;

LocalServer& sequentialServer() {
    static auto* instance = [] {
        auto* made = new LocalServer();
        // A small JSON answer with the header fields of a case API: cacheable for a minute.
        made->on("GET", "/api/items/*", [](const LocalServer::Request& request,
                                           LocalServer::Response& r) {
            r.set_header("Cache-Control", "private, max-age=60");
            r.set_header("ETag", "\"qx-" + std::to_string(request.path.size()) + "\"");
            r.set_content(R"({"qxItem":")" + request.path + R"(","qyStatus":"Open","qzOwner":)"
                                                            R"("qx-alice","qxNotes":"" })",
                          "application/json");
        });
        return made;
    }();
    return *instance;
}

std::string itemPath(int n, bool distinct) {
    return "/api/items/" + std::to_string(distinct ? n : 0);
}

double residentMiB() {
    malloc_trim(0);
    return static_cast<double>(residentBytes()) / mebibyte;
}

void recordGrowth(benchmark::State& state, int done, double start) {
    for (const int checkpoint : checkpoints) {
        if (done == checkpoint)
            state.counters["growth_" + std::to_string(checkpoint / 1000) + "k_MiB"] =
                residentMiB() - start;
    }
}

std::shared_ptr<VKTHTTPSession> makeSession(bool cached) {
    auto configuration = URLSessionConfiguration::defaultConfiguration();
    // The shared session's cache, in a folder of its own for the run; or none.
    configuration->setURLCache(cached ? std::make_shared<URLCache>(512'000, 10'000'000,
                                                                   std::string("SequentialBench"))
                                      : nullptr);
    return std::make_shared<VKTHTTPSession>(configuration);
}

// One GET through the session, waited for.
bool getThroughTheSession(VKTHTTPSession& session, const std::string& path) {
    std::atomic<bool> done{false};
    bool ok = false;
    session
        .send<VKTHTTPResponse>(
            std::make_shared<VKTHTTPRequest>(VKTHTTPRequest::Method::get,
                                             *URL::make(sequentialServer().url(path)), 30),
            [&](Result<std::shared_ptr<VKTHTTPResponse>> result) {
                ok = static_cast<bool>(result);
                done = true;
            })
        ->resume();
    return pumpMainQueueUntil([&] { return done.load(); }, std::chrono::seconds(30)) && ok;
}

void sequentialThroughTheSession(benchmark::State& state, bool distinct, bool cached) {
    for (auto _ : state) {
        auto session = makeSession(cached);
        // The first request makes what every later one reuses (a connection, the cache's folder).
        if (!getThroughTheSession(*session, itemPath(requestCount, distinct)))
            return state.SkipWithError("the first GET failed");
        const double start = residentMiB();
        for (int n = 1; n <= requestCount; ++n) {
            if (!getThroughTheSession(*session, itemPath(n, distinct)))
                return state.SkipWithError("a GET failed");
            recordGrowth(state, n, start);
        }
        session->invalidateAndCancel();
    }
}

std::size_t dropBody(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

void sequentialThroughRawLibcurl(benchmark::State& state, bool distinct) {
    for (auto _ : state) {
        CURL* handle = curl_easy_init();
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, dropBody);
        const auto get = [&](int n) {
            const std::string url = sequentialServer().url(itemPath(n, distinct));
            curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
            return curl_easy_perform(handle) == CURLE_OK;
        };
        if (!get(requestCount))
            return state.SkipWithError("the first GET failed");
        const double start = residentMiB();
        for (int n = 1; n <= requestCount; ++n) {
            if (!get(n))
                return state.SkipWithError("a GET failed");
            recordGrowth(state, n, start);
        }
        curl_easy_cleanup(handle);
    }
}

void BM_SameURLThroughTheSession(benchmark::State& state) {
    sequentialThroughTheSession(state, false, true);
}
void BM_NewURLsThroughTheSession(benchmark::State& state) {
    sequentialThroughTheSession(state, true, true);
}
void BM_NewURLsThroughTheSessionWithoutCache(benchmark::State& state) {
    sequentialThroughTheSession(state, true, false);
}
void BM_SameURLThroughRawLibcurl(benchmark::State& state) {
    sequentialThroughRawLibcurl(state, false);
}
void BM_NewURLsThroughRawLibcurl(benchmark::State& state) {
    sequentialThroughRawLibcurl(state, true);
}

BENCHMARK(BM_SameURLThroughTheSession)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_NewURLsThroughTheSession)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_NewURLsThroughTheSessionWithoutCache)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_SameURLThroughRawLibcurl)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_NewURLsThroughRawLibcurl)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    TemporaryHome home;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)VKTVeltra::shared()->userAgent();
    (void)sequentialServer();
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nResident growth after 1,000 / 5,000 / 10,000 sequential GETs (MiB):\n");
    for (const char* name :
         {"BM_SameURLThroughTheSession", "BM_NewURLsThroughTheSession",
          "BM_NewURLsThroughTheSessionWithoutCache", "BM_SameURLThroughRawLibcurl",
          "BM_NewURLsThroughRawLibcurl"}) {
        auto& counters = reporter.counters[name];
        std::printf("  %-42s %+6.1f %+6.1f %+6.1f\n", name, counters["growth_1k_MiB"],
                    counters["growth_5k_MiB"], counters["growth_10k_MiB"]);
    }
    return 0;
}
