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
// side), and, as a partial figure, on the thread that runs the transfers alone.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "LoopbackServer/LocalServer.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/URLLoading/LoadLoop.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/TemporaryHome.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "bench/AllocationCounting.h"
#include "bench/SideBySide.h"
#include "bench/TimeReporter.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define VELTRA_HAVE_CALLGRIND 1
#endif

namespace {

constexpr std::size_t smallRequests = 1000;
constexpr std::size_t concurrentRequests = 1000;
constexpr int concurrency = 50;
constexpr std::size_t streamedBytes = 200 * 1000 * 1000;
constexpr std::size_t streamChunk = 64 * 1024;
constexpr auto patience = std::chrono::seconds(60);

LocalServer& server() {
    static auto* instance = [] {
        // A serving thread per connection, so that no connection waits for a thread: the
        // connections of one benchmark stay open (and keep their threads) for the server's
        // keep-alive time while the next benchmark opens its own.
        auto* made = new LocalServer(LocalServer::Scheme::http, 4 * concurrency);
        // With a charset the server sends the body as it is (httplib compresses an exact
        // "application/json" only), as servers do below their compression threshold: compressing
        // 30 bytes with brotli took the server longer than the whole raw request otherwise.
        made->on("GET", "/small",
                 LocalServer::reply(200, R"({"qyID":42,"qyLabel":"case"})",
                                    "application/json; charset=utf-8"));
        made->on("GET", "/large", [](const LocalServer::Request&, LocalServer::Response& response) {
            const auto chunk = std::make_shared<std::string>(streamChunk, 'x');
            response.set_content_provider(
                streamedBytes, "application/octet-stream",
                [chunk](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    return sink.write(chunk->data(),
                                      std::min({length, chunk->size(), streamedBytes - offset}));
                });
        });
        return made;
    }();
    return *instance;
}

// Where the requests go: this process's loopback server, or in a counting child (below) its
// parent's, given by "--server=".
std::string& parentServer() {
    static std::string base;
    return base;
}

std::string serverURL(std::string_view path) {
    return parentServer().empty() ? server().url(path) : parentServer() + std::string(path);
}

std::shared_ptr<URLSessionConfiguration> configuration() {
    auto configuration = URLSessionConfiguration::ephemeralConfiguration();
    configuration->setURLCache(nullptr);
    configuration->setHTTPMaximumConnectionsPerHost(concurrency);
    return configuration;
}

std::shared_ptr<VKTHTTPSession> session() {
    static auto made = std::make_shared<VKTHTTPSession>(configuration());
    return made;
}

// The caller's side: a completion on another thread tells the main queue, which the caller
// pumps until the work is done.
class MainQueueLatch {
  public:
    void arrive() {
        DispatchQueue::main()->async([this] { done_ = true; });
    }
    // False when no answer came in time.
    bool wait() {
        const bool arrived = pumpMainQueueUntil([this] { return done_; }, patience);
        done_ = false;
        return arrived;
    }
    void wait(benchmark::State& state) {
        if (!wait())
            state.SkipWithError("no answer in time");
    }

  private:
    bool done_ = false;  // main thread only
};

std::shared_ptr<VKTHTTPRequest> smallRequest() {
    static const URL url = *URL::make(serverURL("/small"));
    return std::make_shared<VKTHTTPRequest>(VKTHTTPRequest::Method::get, url, 30);
}

// One small GET each way, the caller waiting as above; false when it failed or its answer did not
// come in time.
bool getThroughTheHTTPSession(MainQueueLatch& latch) {
    bool succeeded = false;
    session()
        ->send<VKTHTTPResponse>(smallRequest(),
                                [&](Result<std::shared_ptr<VKTHTTPResponse>> result) {
                                    succeeded = static_cast<bool>(result);
                                    latch.arrive();
                                })
        ->resume();
    return latch.wait() && succeeded;
}

// The URL session under the HTTP session: what the transport stand-in itself costs.
bool getThroughTheURLSession(MainQueueLatch& latch) {
    static const URL url = *URL::make(serverURL("/small"));
    static const auto platform = URLSession::make(configuration());
    bool succeeded = false;
    platform
        ->dataTask(URLRequest(url),
                   [&](std::optional<Bytes>, URLResponsePtr, ErrorPtr error) {
                       succeeded = !error;
                       latch.arrive();
                   })
        ->resume();
    return latch.wait() && succeeded;
}

std::size_t discard(char*, std::size_t size, std::size_t count, void* total) {
    *static_cast<std::size_t*>(total) += size * count;
    return size * count;
}

// In a counting child, the file of header field lines its parent's server received ("--headers=").
std::string& headerFieldsFile() {
    static std::string path;
    return path;
}

// The header fields the HTTP session sends with a small GET, as the server received them (the
// host and connection fields aside, which libcurl writes itself).
curl_slist* sessionHeaderFields() {
    static curl_slist* const fields = [] {
        curl_slist* list = nullptr;
        if (!headerFieldsFile().empty()) {
            std::ifstream lines(headerFieldsFile());
            for (std::string line; std::getline(lines, line);)
                list = curl_slist_append(list, line.c_str());
            return list;
        }
        MainQueueLatch latch;
        session()
            ->send<VKTHTTPResponse>(
                smallRequest(), [&](Result<std::shared_ptr<VKTHTTPResponse>>) { latch.arrive(); })
            ->resume();
        latch.wait();
        const auto sent = server().lastRequest();
        for (const auto& [name, value] : sent ? sent->headers : httplib::Headers{}) {
            if (name == "Host" || name == "Connection" || name.starts_with("REMOTE_") ||
                name.starts_with("LOCAL_"))
                continue;
            list = curl_slist_append(list, (name + ": " + value).c_str());
        }
        return list;
    }();
    return fields;
}

// An easy handle for `url` whose body is counted into `received` and dropped. It sends the same
// request as the session: the same header fields, the same encodings accepted.
CURL* rawHandle(const std::string& url, std::size_t* received) {
    CURL* handle = curl_easy_init();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, discard);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, sessionHeaderFields());
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, received);
    return handle;
}

// One easy handle reused for every request to `path`, on the caller's thread.
class RawLibcurl {
  public:
    explicit RawLibcurl(const char* path)
        : url_(serverURL(path)), handle_(rawHandle(url_, &received_)) {}
    ~RawLibcurl() { curl_easy_cleanup(handle_); }
    RawLibcurl(const RawLibcurl&) = delete;
    RawLibcurl& operator=(const RawLibcurl&) = delete;

    bool get() { return curl_easy_perform(handle_) == CURLE_OK; }
    // Body bytes received so far.
    std::size_t received() const { return received_; }

  private:
    std::string url_;
    std::size_t received_ = 0;
    CURL* handle_;
};

// A thread that runs the work handed to it, one piece at a time, waiting on a condition variable
// in between: the plainest hand-off there is.
class HandOffThread {
  public:
    HandOffThread() : thread_([this] { run(); }) {}
    ~HandOffThread() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    HandOffThread(const HandOffThread&) = delete;
    HandOffThread& operator=(const HandOffThread&) = delete;

    void hand(std::function<void()> work) {
        {
            std::lock_guard lock(mutex_);
            work_ = std::move(work);
        }
        wake_.notify_one();
    }

  private:
    void run() {
        std::unique_lock lock(mutex_);
        while (true) {
            wake_.wait(lock, [this] { return stopping_ || work_; });
            if (stopping_)
                return;
            auto work = std::exchange(work_, nullptr);
            lock.unlock();
            work();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::function<void()> work_;
    bool stopping_ = false;
    std::thread thread_;  // last: starts once the rest is made
};

// The reused raw handle carried the way the session carries a request: the caller hands it to a
// loading thread, which hands the answer to a delegate thread, which tells the caller through the
// main queue. Nothing runs but libcurl and the three hand-offs, so this is the least that the
// session's threading costs on this host, whatever the code around it does. Without the delegate
// thread (`delegateThread` false) the loading thread tells the main queue itself: two hand-offs,
// the least any asynchronous client makes.
class HandedOffRawLibcurl {
  public:
    explicit HandedOffRawLibcurl(bool delegateThread = true) : delegateThread_(delegateThread) {}

    // False when the request failed or its answer did not come in time.
    bool get(MainQueueLatch& latch) {
        bool succeeded = false;
        loading_.hand([&] {
            succeeded = raw_.get();
            if (delegateThread_)
                delegate_.hand([&] { latch.arrive(); });
            else
                latch.arrive();
        });
        return latch.wait() && succeeded;
    }

    // Runs `work` on the loading thread and waits for it.
    void onLoadingThread(const std::function<void()>& work) {
        std::promise<void> done;
        loading_.hand([&] {
            work();
            done.set_value();
        });
        done.get_future().wait();
    }

  private:
    bool delegateThread_;
    RawLibcurl raw_{"/small"};
    HandOffThread loading_;
    HandOffThread delegate_;
};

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

// Keeps `inFlight` GETs going through the HTTP session until `count` have been answered; each
// answer starts the next request from the thread it arrives on. False when one failed.
bool concurrentGETsThroughTheHTTPSession(MainQueueLatch& latch, std::size_t count, int inFlight) {
    std::atomic<bool> failed{false};
    std::atomic<std::size_t> started{0};
    std::atomic<std::size_t> answered{0};
    std::function<void()> startOne = [&] {
        if (started.fetch_add(1) >= count)
            return;
        session()
            ->send<VKTHTTPResponse>(smallRequest(),
                                    [&](Result<std::shared_ptr<VKTHTTPResponse>> result) {
                                        if (!result)
                                            failed = true;
                                        if (answered.fetch_add(1) + 1 == count)
                                            latch.arrive();
                                        else
                                            startOne();
                                    })
            ->resume();
    };
    for (int i = 0; i < inFlight; ++i)
        startOne();
    return latch.wait() && !failed;
}

void BM_ConcurrentGETsThroughTheHTTPSession(benchmark::State& state) {
    MainQueueLatch latch;
    for (auto _ : state) {
        if (!concurrentGETsThroughTheHTTPSession(latch, concurrentRequests, concurrency))
            state.SkipWithError("a request failed");
    }
    state.SetItemsProcessed(state.iterations() * concurrentRequests);
}

// libcurl's multi interface on the caller's thread with a handle per request in flight, each
// handle reused for the next request once its answer is in.
class RawMulti {
  public:
    explicit RawMulti(int inFlight) : multi_(curl_multi_init()), handles_(inFlight) {
        const std::string url = serverURL("/small");
        for (auto& handle : handles_)
            handle = rawHandle(url, &received_);
    }
    ~RawMulti() {
        for (auto* handle : handles_)
            curl_easy_cleanup(handle);
        curl_multi_cleanup(multi_);
    }
    RawMulti(const RawMulti&) = delete;
    RawMulti& operator=(const RawMulti&) = delete;

    // `count` GETs; false when one failed.
    bool get(std::size_t count) {
        bool succeeded = true;
        std::size_t started = 0;
        std::size_t answered = 0;
        for (auto* handle : handles_) {
            if (started == count)
                break;
            curl_multi_add_handle(multi_, handle);
            ++started;
        }
        while (answered < count) {
            int running = 0;
            curl_multi_perform(multi_, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
                if (message->msg != CURLMSG_DONE)
                    continue;
                succeeded &= message->data.result == CURLE_OK;
                CURL* handle = message->easy_handle;
                curl_multi_remove_handle(multi_, handle);
                ++answered;
                if (started < count) {
                    curl_multi_add_handle(multi_, handle);
                    ++started;
                }
            }
            if (answered < count)
                curl_multi_poll(multi_, nullptr, 0, 100, nullptr);
        }
        return succeeded;
    }

  private:
    CURLM* multi_;
    std::vector<CURL*> handles_;
    std::size_t received_ = 0;
};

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
        if (readThroughAStreamTask(latch, state) != streamedBytes)
            state.SkipWithError("short body");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(streamedBytes));
}

void BM_StreamedBodyThroughRawLibcurl(benchmark::State& state) {
    for (auto _ : state) {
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

// --- What a small GET costs in heap allocations and instructions, on every thread of the process
// (the caller, the session's loading thread, its delegate queue's threads, the main queue's hop),
// and, as a partial figure, on the thread that runs the transfers alone (the session's loading
// thread, raw multi's caller). Counted in a child process of this program that sends its requests
// to this process's loopback server, so that the server's threads count on neither side.

enum class Way { session, rawMulti, handedOff };
enum class Count { allocations, instructions, loadingThreadInstructions };

constexpr std::size_t warmUpRequests = 100;
constexpr std::size_t countedRequests = 200;
constexpr std::size_t countedAllocationRequests = 1000;
// "--count=<what>:<way>:<in flight>", with "--server=<base URL>" and "--headers=<file>".
constexpr std::string_view countFlag = "--count=";
constexpr std::string_view serverFlag = "--server=";
constexpr std::string_view headersFlag = "--headers=";

// The goals per request. On every thread, one in flight and 50: the session's heap allocations
// beyond raw multi's (which are libcurl's own) and its instructions against raw multi's, set from
// their measure: beside the loading thread's work (1.24-1.28x raw multi's), the delegate queue's
// threads finish each task and hand its typed result over (the response object, the URL cache's
// store, the completion), and one at a time the main queue's turn sends the next, about 60,000
// instructions and 57 allocations more. On the transfers' thread alone, as first counted
// (partial): at most 20 allocations of the session's own and 1.3x the instructions.
struct PerRequestGoals {
    double allocations;
    double instructions;
};
constexpr PerRequestGoals kOneInFlight{80, 2.2};
constexpr PerRequestGoals kManyInFlight{70, 2.0};
constexpr double kLoadingThreadAllocationsGoal = 20;
constexpr double kLoadingThreadInstructionsGoal = 1.3;
// Small GETs one at a time, in turns, against the raw handle across the same three hand-offs (the
// least the session's threading costs; across two, the least any asynchronous client makes, is a
// figure): set from its measure, the URL session under the HTTP session alone taking 1.15-1.35x.
constexpr double kSmallGETsGoal = 1.6;

const char* nameOf(Way way) {
    return way == Way::session ? "session" : way == Way::rawMulti ? "raw" : "handedoff";
}

const char* nameOf(Count count) {
    return count == Count::allocations    ? "allocations"
           : count == Count::instructions ? "instructions"
                                          : "loading";
}

// Runs `work` on the session's loading thread and waits for it.
void onLoadingThread(const std::function<void()>& work) {
    std::promise<void> done;
    LoadLoop::shared().post([&] {
        work();
        done.set_value();
    });
    done.get_future().wait();
}

// `count` small GETs `way`, `inFlight` at a time (the handed-off raw handle one at a time), after
// a warm-up; `around` runs on the thread that runs the transfers just before and just after them.
// False when a request failed.
bool runCounted(Way way, int inFlight, std::size_t count, const std::function<void()>& around) {
    MainQueueLatch latch;
    if (way == Way::session && inFlight == 1) {
        // As the small GETs one at a time: each answer reaches the caller through the main queue,
        // which then sends the next.
        bool succeeded = true;
        for (std::size_t i = 0; i < warmUpRequests; ++i)
            succeeded &= getThroughTheHTTPSession(latch);
        onLoadingThread(around);
        for (std::size_t i = 0; i < count; ++i)
            succeeded &= getThroughTheHTTPSession(latch);
        onLoadingThread(around);
        return succeeded;
    }
    if (way == Way::session) {
        if (!concurrentGETsThroughTheHTTPSession(latch, warmUpRequests, inFlight))
            return false;
        onLoadingThread(around);
        const bool succeeded = concurrentGETsThroughTheHTTPSession(latch, count, inFlight);
        onLoadingThread(around);
        return succeeded;
    }
    if (way == Way::handedOff) {
        HandedOffRawLibcurl handedOff;
        bool succeeded = true;
        for (std::size_t i = 0; i < warmUpRequests; ++i)
            succeeded &= handedOff.get(latch);
        handedOff.onLoadingThread(around);
        for (std::size_t i = 0; i < count; ++i)
            succeeded &= handedOff.get(latch);
        handedOff.onLoadingThread(around);
        return succeeded;
    }
    RawMulti raw(inFlight);
    if (!raw.get(warmUpRequests))
        return false;
    around();
    const bool succeeded = raw.get(count);
    around();
    return succeeded;
}

// The child's side: counts as asked and prints "counted <a> <b>" (allocations per request on the
// transfers' thread and in the process), or leaves its counts to callgrind. Its exit status says
// whether every request succeeded.
int countInChild(std::string_view argument) {
    const auto first = argument.find(':'), second = argument.find(':', first + 1);
    const auto what = argument.substr(0, first);
    const auto wayName = argument.substr(first + 1, second - first - 1);
    const Way way = wayName == "session" ? Way::session
                    : wayName == "raw"   ? Way::rawMulti
                                         : Way::handedOff;
    const int inFlight = std::stoi(std::string(argument.substr(second + 1)));
    if (what == nameOf(Count::allocations)) {
        std::uint64_t thread[2]{}, process[2]{};
        int mark = 0;
        const bool succeeded = runCounted(way, inFlight, countedAllocationRequests, [&] {
            thread[mark] = allocationcounting::onThisThread();
            process[mark++] = allocationcounting::inTheProcess();
        });
        const double requests = static_cast<double>(countedAllocationRequests);
        std::printf("counted %.3f %.3f\n", static_cast<double>(thread[1] - thread[0]) / requests,
                    static_cast<double>(process[1] - process[0]) / requests);
        return succeeded ? 0 : 1;
    }
#ifdef VELTRA_HAVE_CALLGRIND
    if (what == nameOf(Count::loadingThreadInstructions))
        return runCounted(way, inFlight, countedRequests, [] { CALLGRIND_TOGGLE_COLLECT; }) ? 0 : 1;
    // Every thread's costs since the zeroing, in the dump that ends the region.
    int mark = 0;
    return runCounted(way, inFlight, countedRequests,
                      [&] {
                          if (mark++ == 0)
                              CALLGRIND_ZERO_STATS;
                          else
                              CALLGRIND_DUMP_STATS_AT("counted requests");
                      })
               ? 0
               : 1;
#else
    return 1;
#endif
}

// The header fields the session sends, for a child's raw handles, in a file of their lines.
std::string headerFieldsForChildren() {
    static const std::string path = [] {
        const auto file = std::filesystem::temp_directory_path() /
                          ("sdk_http_bench.headers." + std::to_string(::getpid()));
        std::ofstream out(file);
        for (const curl_slist* field = sessionHeaderFields(); field; field = field->next)
            out << field->data << "\n";
        return file.string();
    }();
    return path;
}

// The child's command line for one count.
std::string childArguments(const char* self, Count count, Way way, int inFlight) {
    return fmt::format("{} {}{}:{}:{} {}{} {}{}", self, countFlag, nameOf(count), nameOf(way),
                       inFlight, serverFlag, server().url(""), headersFlag,
                       headerFieldsForChildren());
}

struct Allocations {
    double transfersThread = -1;  // negative: not counted
    double process = -1;
};

Allocations allocationsPerRequest(const char* self, Way way, int inFlight) {
    const std::string command =
        childArguments(self, Count::allocations, way, inFlight) + " 2>/dev/null";
    Allocations counted;
    FILE* child = ::popen(command.c_str(), "r");
    if (!child)
        return counted;
    char line[256];
    Allocations read;
    while (std::fgets(line, sizeof line, child)) {
        if (std::sscanf(line, "counted %lf %lf", &read.transfersThread, &read.process) == 2)
            counted = read;
    }
    return ::pclose(child) == 0 ? counted : Allocations{};
}

// Instructions per request, counted by callgrind in a child; negative when valgrind is missing
// or the run failed.
double instructionsPerRequest(const char* self, Count count, Way way, int inFlight) {
#ifdef VELTRA_HAVE_CALLGRIND
    if (std::system("valgrind --version >/dev/null 2>&1") != 0)
        return -1;
    const auto output = std::filesystem::temp_directory_path() /
                        ("sdk_http_bench.callgrind." + std::to_string(::getpid()));
    const bool whole = count == Count::instructions;
    const std::string command = fmt::format(
        "valgrind --tool=callgrind --collect-atstart={} --callgrind-out-file={} {} "
        ">/dev/null 2>&1",
        whole ? "yes" : "no", output.string(), childArguments(self, count, way, inFlight));
    const bool ran = std::system(command.c_str()) == 0;
    // The region's dump (every thread since the zeroing), or the collected thread's whole run.
    std::ifstream in(whole ? output.string() + ".1" : output.string());
    const std::string_view field = whole ? "totals:" : "summary:";
    double instructions = -1;
    for (std::string line; ran && std::getline(in, line);) {
        if (line.starts_with(field))
            instructions = std::stod(line.substr(field.size())) / countedRequests;
    }
    std::error_code ec;
    std::filesystem::remove(output, ec);
    std::filesystem::remove(output.string() + ".1", ec);
    return instructions;
#else
    (void)self, (void)count, (void)way, (void)inFlight;
    return -1;
#endif
}

void printPerRequestCosts(const char* self) {
    std::printf(
        "\nPer small GET, on every thread of the process (the caller, the session's loading "
        "thread, its delegate queue and the main queue's hop; the loopback server in another "
        "process), and on the thread that runs the transfers alone (partial: the session's "
        "loading thread, raw multi's caller):\n");
    for (const int inFlight : {1, concurrency}) {
        const auto session = allocationsPerRequest(self, Way::session, inFlight);
        const auto raw = allocationsPerRequest(self, Way::rawMulti, inFlight);
        const double sessionInstructions =
            instructionsPerRequest(self, Count::instructions, Way::session, inFlight);
        const double rawInstructions =
            instructionsPerRequest(self, Count::instructions, Way::rawMulti, inFlight);
        const double sessionLoading =
            instructionsPerRequest(self, Count::loadingThreadInstructions, Way::session, inFlight);
        const double rawLoading =
            instructionsPerRequest(self, Count::loadingThreadInstructions, Way::rawMulti, inFlight);
        std::printf(
            "  %d in flight: every thread: heap allocations session %.1f, raw multi %.1f; "
            "instructions session %.0f, raw multi %.0f\n",
            inFlight, session.process, raw.process, sessionInstructions, rawInstructions);
        if (inFlight == 1) {
            const auto handedOff = allocationsPerRequest(self, Way::handedOff, 1);
            const double handedOffInstructions =
                instructionsPerRequest(self, Count::instructions, Way::handedOff, 1);
            std::printf(
                "    raw libcurl across the session's three hand-offs, every thread: %.1f heap "
                "allocations, %.0f instructions\n",
                handedOff.process, handedOffInstructions);
        }
        std::printf(
            "    the transfers' thread alone: heap allocations session %.1f, raw multi %.1f; "
            "instructions session %.0f, raw multi %.0f\n",
            session.transfersThread, raw.transfersThread, sessionLoading, rawLoading);
        const auto what = [inFlight](const char* measure) {
            return fmt::format("{} in flight, {}", inFlight, measure);
        };
        const auto beyond = [](double ours, double theirs) {
            return ours >= 0 && theirs >= 0 ? ours - theirs : 0;
        };
        const PerRequestGoals& goals = inFlight == 1 ? kOneInFlight : kManyInFlight;
        sidebyside::printGoal(
            what("the session's heap allocations beyond raw multi's, every thread"),
            beyond(session.process, raw.process), sidebyside::Goal::atMost(goals.allocations),
            "allocations");
        sidebyside::printRatio(what("instructions against raw multi's, every thread"),
                               sessionInstructions / rawInstructions,
                               sidebyside::Goal::atMost(goals.instructions));
        sidebyside::printGoal(
            what("the session's heap allocations beyond raw multi's, partial: the transfers' "
                 "thread alone"),
            beyond(session.transfersThread, raw.transfersThread),
            sidebyside::Goal::atMost(kLoadingThreadAllocationsGoal), "allocations");
        sidebyside::printRatio(
            what("instructions against raw multi's, partial: the transfers' thread alone"),
            sessionLoading / rawLoading, sidebyside::Goal::atMost(kLoadingThreadInstructionsGoal));
    }
}

}  // namespace

int main(int argc, char** argv) {
    TemporaryHome home;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // Built on the main thread before the first request asks for it.
    (void)VKTVeltra::shared()->userAgent();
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
    if (!reporter.counters.empty())
        sidebyside::printRatio(
            "small GETs one at a time, in turns, session against raw libcurl across the same "
            "three hand-offs",
            reporter.counters["BM_SmallGETsInTurns"]["session_us"] /
                reporter.counters["BM_SmallGETsInTurns"]["handed_off_raw_us"],
            sidebyside::Goal::atMost(kSmallGETsGoal));
    if (concurrent > 0 && rawMulti > 0) {
        std::printf(
            "%zu GETs, %d in flight: HTTP session %.0f/s, raw libcurl multi %.0f/s "
            "(throughput ratio %.2f)\n",
            concurrentRequests, concurrency, concurrentRequests / concurrent,
            concurrentRequests / rawMulti, rawMulti / concurrent);
    }
    if (!reporter.counters.empty()) {
        auto& rates = reporter.counters["BM_ConcurrentGETsInTurns"];
        std::printf(
            "%zu GETs, %d in flight, in turns: HTTP session %.0f/s, raw libcurl multi %.0f/s "
            "(medians of 15 rounds)\n",
            concurrentRequests, concurrency, rates["session_rps"], rates["raw_multi_rps"]);
        sidebyside::printRatio("50 in flight, session against raw multi, throughput",
                               rates["session_rps"] / rates["raw_multi_rps"],
                               sidebyside::Goal::atLeast(0.8));
    }
    if (streamed > 0 && rawStream > 0) {
        std::printf(
            "200 MB body, one way after the other: stream task %.0f MB/s, raw libcurl %.0f MB/s "
            "(rate ratio %.2f)\n",
            streamedBytes / streamed / 1e6, streamedBytes / rawStream / 1e6, rawStream / streamed);
    }
    if (!reporter.counters.empty()) {
        auto& rates = reporter.counters["BM_StreamedBodyInTurns"];
        std::printf("200 MB body, in turns: stream task %.0f MB/s, raw libcurl %.0f MB/s\n",
                    rates["stream_MBps"], rates["raw_MBps"]);
        sidebyside::printRatio("200 MB body, in turns, stream task's rate against raw libcurl's",
                               rates["stream_MBps"] / rates["raw_MBps"],
                               sidebyside::Goal::atLeast(0.8));
    }
    if (!timingsOnly)
        printPerRequestCosts(argv[0]);
    benchmark::Shutdown();
    curl_global_cleanup();
    return 0;
}
