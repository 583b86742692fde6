// What sequential GETs on one HTTP session leave behind in memory, beside libcurl doing the same
// GETs on one handle (what curl itself keeps). Two roads: the same URL each time (the cache
// answers), and a new URL each time (an API whose requests name their item, each answer cacheable
// for a minute), with the cache every SDK session has (25 MB of memory, 250 MB of disk). Each
// run's resident memory above its start (after freed memory went back to the system) is a
// counter at 1,000, 5,000, 10,000 and 20,000 requests: a bounded client levels off, one that
// keeps something per request grows with them. The server answers from a process of its own.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <malloc.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "LoopbackServer/LocalServer.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/URLLoading/URLSessionConfiguration.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/TemporaryHome.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "bench/Listing.h"
#include "bench/ResidentMemory.h"
#include "bench/TimeReporter.h"

namespace {

constexpr int requestCount = 20'000;
constexpr int checkpoints[] = {1'000, 5'000, 10'000, 20'000};
constexpr double mebibyte = 1024.0 * 1024.0;

// The server runs in a process of its own, so that what it keeps (its record of every request)
// is not counted against the client.
std::string& serverOrigin() {
    static std::string origin;
    return origin;
}

[[noreturn]] void serveInChild(int announce) {
    LocalServer server;
    // A small JSON answer with the header fields of a case API: cacheable for a minute.
    server.on("GET", "/api/items/*",
              [](const LocalServer::Request& request, LocalServer::Response& r) {
                  r.set_header("Cache-Control", "private, max-age=60");
                  r.set_header("ETag", "\"qx-" + std::to_string(request.path.size()) + "\"");
                  r.set_content(R"({"qxItem":")" + request.path +
                                    R"(","qyStatus":"Open","qzOwner":"qx-alice","qxNotes":""})",
                                "application/json");
              });
    const std::string origin = server.baseURL();
    (void)!write(announce, origin.data(), origin.size());
    close(announce);
    // Until the benchmark's process ends, which closes the pipe's other end.
    for (;;)
        pause();
}

pid_t startServer() {
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        serveInChild(fds[1]);
    }
    close(fds[1]);
    char buffer[256];
    const auto length = read(fds[0], buffer, sizeof buffer);
    close(fds[0]);
    serverOrigin().assign(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
    return child;
}

// Each benchmark asks for items of its own, so that none finds another's in the cache.
std::string itemURL(int n, bool distinct, const std::string& run) {
    return serverOrigin() + "/api/items/" + run + "/" + std::to_string(distinct ? n : 0);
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

// One GET through the session, waited for.
bool getThroughTheSession(VKTHTTPSession& session, const std::string& url) {
    bool done = false;
    bool ok = false;
    session
        .send<VKTHTTPResponse>(
            std::make_shared<VKTHTTPRequest>(VKTHTTPRequest::Method::get, *URL::make(url), 30),
            [&](Result<std::shared_ptr<VKTHTTPResponse>> result) {
                ok = static_cast<bool>(result);
                DispatchQueue::main()->async([&done] { done = true; });
            })
        ->resume();
    return pumpMainQueueUntil([&] { return done; }, std::chrono::seconds(30)) && ok;
}

void sequentialThroughTheSession(benchmark::State& state, bool distinct) {
    const std::string run = distinct ? "session-new" : "session-same";
    for (auto _ : state) {
        // The SDK gives it its cache, as it gives every session.
        auto session =
            std::make_shared<VKTHTTPSession>(URLSessionConfiguration::defaultConfiguration());
        // The first request makes what every later one reuses (a connection, the cache's folder).
        if (!getThroughTheSession(*session, itemURL(0, distinct, run + "-first")))
            return state.SkipWithError("the first GET failed");
        const double start = residentMiB();
        for (int n = 1; n <= requestCount; ++n) {
            if (!getThroughTheSession(*session, itemURL(n, distinct, run)))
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
    const std::string run = distinct ? "curl-new" : "curl-same";
    for (auto _ : state) {
        CURL* handle = curl_easy_init();
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, dropBody);
        const auto get = [&](int n) {
            const std::string url = itemURL(n, distinct, run);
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
    sequentialThroughTheSession(state, false);
}
void BM_NewURLsThroughTheSession(benchmark::State& state) {
    sequentialThroughTheSession(state, true);
}
void BM_SameURLThroughRawLibcurl(benchmark::State& state) {
    sequentialThroughRawLibcurl(state, false);
}
void BM_NewURLsThroughRawLibcurl(benchmark::State& state) {
    sequentialThroughRawLibcurl(state, true);
}

BENCHMARK(BM_SameURLThroughTheSession)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_NewURLsThroughTheSession)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SameURLThroughRawLibcurl)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_NewURLsThroughRawLibcurl)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (listing::requested(argc, argv))
        return listing::list(argc, argv);
    // Before any thread of this process starts.
    const pid_t server = startServer();
    if (server <= 0 || serverOrigin().empty()) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }
    TemporaryHome home;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)VKTVeltra::shared()->userAgent();
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nResident growth after 1,000 / 5,000 / 10,000 / 20,000 sequential GETs (MiB):\n");
    for (const char* name : {"BM_SameURLThroughTheSession", "BM_NewURLsThroughTheSession",
                             "BM_SameURLThroughRawLibcurl", "BM_NewURLsThroughRawLibcurl"}) {
        auto& counters = reporter.counters[name];
        std::printf("  %-30s %+6.1f %+6.1f %+6.1f %+6.1f\n", name, counters["growth_1k_MiB"],
                    counters["growth_5k_MiB"], counters["growth_10k_MiB"],
                    counters["growth_20k_MiB"]);
    }
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    return 0;
}
