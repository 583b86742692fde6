// What a large body costs in memory on its way into a data task of the HTTP client, beside
// libcurl reading the same route and holding the bytes in one buffer grown without copies, as the
// task must hold them (the goals' baseline), and dropping them (what curl itself costs, a figure):
// (a) a 60 MiB answer without Content-Length, which the task holds whole; (b) a gzip bomb (256 MiB
// of zeros, coded three times over, a few kilobytes on the wire) that the task refuses at its 64
// MiB bound. Each run's peak resident memory above its start is a counter, repetitions interleaved;
// the program prints the peaks in MiB, the held body's against its own size, and each of the task's
// peaks against the raw holder's with its goal.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "LoopbackServer/ContentCoding.h"
#include "LoopbackServer/LocalServer.h"
#include "Platform/Foundation/Dispatch.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/TemporaryHome.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "bench/Listing.h"
#include "bench/ResidentMemory.h"
#include "bench/SideBySide.h"
#include "bench/TimeReporter.h"

namespace {

constexpr std::size_t unannouncedBytes = std::size_t{60} << 20;
constexpr std::size_t chunk = 64 * 1024;
constexpr std::size_t bombBytes = std::size_t{256} << 20;
constexpr auto patience = std::chrono::seconds(120);
constexpr double mebibyte = 1024.0 * 1024.0;
// A data task's peak at most this many times the raw holder's.
constexpr double kHeldBodyGoal = 1.3;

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

// Freed memory goes back to the system before a run starts, so that the run's peak is its own: the
// run before may still be letting its body go on another thread, so the resident memory must
// have settled (within 1 MiB over 20 ms, for at most two seconds) before the peak starts afresh.
void startRun() {
    std::size_t resident = residentBytes();
    for (int tries = 0; tries < 100; ++tries) {
        malloc_trim(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::size_t now = residentBytes();
        const bool settled = (now > resident ? now - resident : resident - now) < (1 << 20);
        resident = now;
        if (settled)
            break;
    }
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

// A body held in one buffer of pages of its own, grown by doubling through mremap, which moves
// the pages already filled rather than copying them: what holding a body of unknown length costs
// at least, its own size (glibc's realloc copies a block it keeps in its heap, and keeps blocks of
// up to 32 MiB there once a larger one was freed).
class HeldBody {
  public:
    HeldBody() = default;
    HeldBody(const HeldBody&) = delete;
    HeldBody& operator=(const HeldBody&) = delete;
    ~HeldBody() {
        if (bytes_)
            ::munmap(bytes_, capacity_);
    }
    bool append(const char* data, std::size_t length) {
        if (size_ + length > capacity_) {
            std::size_t capacity = std::max<std::size_t>(capacity_ ? capacity_ : 1 << 20, 1 << 20);
            while (capacity < size_ + length)
                capacity *= 2;
            void* grown = bytes_ ? ::mremap(bytes_, capacity_, capacity, MREMAP_MAYMOVE)
                                 : ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (grown == MAP_FAILED)
                return false;
            bytes_ = static_cast<char*>(grown);
            capacity_ = capacity;
        }
        std::memcpy(bytes_ + size_, data, length);
        size_ += length;
        return true;
    }

  private:
    char* bytes_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

struct RawBody {
    std::size_t received = 0;
    std::size_t limit = 0;         // 0: none
    std::optional<HeldBody> held;  // none: the bytes are dropped
};

std::size_t receive(char* data, std::size_t size, std::size_t count, void* context) {
    auto& raw = *static_cast<RawBody*>(context);
    const std::size_t length = size * count;
    if (raw.limit && raw.received + length > raw.limit)
        return 0;
    if (raw.held && !raw.held->append(data, length))
        return 0;
    raw.received += length;
    return length;
}

// The same GET through libcurl, decoding what it is sent and holding the bytes (`hold`) or
// dropping them; stops past `limit` decoded bytes, as the task's bound does. The bytes received,
// held until the peak has been read.
std::size_t getThroughRawLibcurl(const std::string& path, std::size_t limit, bool hold,
                                 double& peakMiB) {
    RawBody raw{0, limit, {}};
    if (hold)
        raw.held.emplace();
    CURL* handle = curl_easy_init();
    const std::string url = server().url(path);
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, receive);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &raw);
    startRun();
    const std::size_t start = residentBytes();
    curl_easy_perform(handle);
    peakMiB = std::max(peakMiB, growthMiB(start));
    curl_easy_cleanup(handle);
    return raw.received;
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

// The goal's baseline: the body held as the data task must hold it.
void BM_UnannouncedBodyHeldByRawLibcurl(benchmark::State& state) {
    double peak = 0;
    for (auto _ : state) {
        if (getThroughRawLibcurl("/unannounced", 0, true, peak) != unannouncedBytes)
            state.SkipWithError("the body did not arrive whole");
    }
    state.counters["peak_growth_MiB"] = peak;
}

// What curl itself costs, the bytes dropped (a figure).
void BM_UnannouncedBodyThroughRawLibcurl(benchmark::State& state) {
    double peak = 0;
    for (auto _ : state)
        getThroughRawLibcurl("/unannounced", 0, false, peak);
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

// The goal's baseline: the decoded bytes held up to the bound, where it stops.
void BM_GzipBombHeldByRawLibcurl(benchmark::State& state) {
    double peak = 0;
    for (auto _ : state)
        getThroughRawLibcurl(
            "/bomb", static_cast<std::size_t>(VKTHTTPSession::defaultMaximumBodySize), true, peak);
    state.counters["peak_growth_MiB"] = peak;
}

// The bytes dropped as they are decoded (a figure).
void BM_GzipBombThroughRawLibcurl(benchmark::State& state) {
    double peak = 0;
    for (auto _ : state)
        getThroughRawLibcurl(
            "/bomb", static_cast<std::size_t>(VKTHTTPSession::defaultMaximumBodySize), false, peak);
    state.counters["peak_growth_MiB"] = peak;
}

constexpr int kRepetitions = 5;

BENCHMARK(BM_UnannouncedBodyThroughADataTask)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(kRepetitions);
BENCHMARK(BM_UnannouncedBodyHeldByRawLibcurl)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(kRepetitions);
BENCHMARK(BM_UnannouncedBodyThroughRawLibcurl)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(kRepetitions);
BENCHMARK(BM_GzipBombThroughADataTask)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(kRepetitions);
BENCHMARK(BM_GzipBombHeldByRawLibcurl)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(kRepetitions);
BENCHMARK(BM_GzipBombThroughRawLibcurl)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(kRepetitions);

}  // namespace

int main(int argc, char** argv) {
    if (listing::requested(argc, argv))
        return listing::list(argc, argv);
    TemporaryHome home;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)VKTVeltra::shared()->userAgent();
    (void)server();
    TimeReporter reporter;
    if (!sidebyside::runInterleaved(argc, argv, reporter))
        return 1;
    const auto peak = [&](const char* name) {
        const auto found = reporter.counters.find(name);
        return found == reporter.counters.end() ? 0.0 : found->second["peak_growth_MiB"];
    };
    const double bound = static_cast<double>(VKTHTTPSession::defaultMaximumBodySize) / mebibyte;
    std::printf(
        "\n60 MiB without Content-Length: peak +%.1f MiB through a data task (%s the body), "
        "+%.1f MiB held by raw libcurl, +%.1f MiB through raw libcurl dropping it (medians of %d "
        "interleaved repetitions)\n",
        peak("BM_UnannouncedBodyThroughADataTask"),
        sidebyside::times(peak("BM_UnannouncedBodyThroughADataTask") /
                          (unannouncedBytes / mebibyte))
            .c_str(),
        peak("BM_UnannouncedBodyHeldByRawLibcurl"), peak("BM_UnannouncedBodyThroughRawLibcurl"),
        kRepetitions);
    sidebyside::printRatio(
        "a 60 MiB body's peak through a data task against held by raw libcurl",
        peak("BM_UnannouncedBodyThroughADataTask") / peak("BM_UnannouncedBodyHeldByRawLibcurl"),
        sidebyside::Goal::atMost(kHeldBodyGoal));
    std::printf(
        "gzip bomb refused at 64 MiB: peak +%.1f MiB through a data task (%s the bound), "
        "+%.1f MiB held by raw libcurl up to the bound, +%.1f MiB through raw libcurl dropping "
        "it\n",
        peak("BM_GzipBombThroughADataTask"),
        sidebyside::times(peak("BM_GzipBombThroughADataTask") / bound).c_str(),
        peak("BM_GzipBombHeldByRawLibcurl"), peak("BM_GzipBombThroughRawLibcurl"));
    sidebyside::printRatio(
        "a refused gzip bomb's peak through a data task against held by raw "
        "libcurl up to the bound",
        peak("BM_GzipBombThroughADataTask") / peak("BM_GzipBombHeldByRawLibcurl"),
        sidebyside::Goal::atMost(kHeldBodyGoal));
    return 0;
}
