// The HTTP client against the transport under it, measured in the same run on a loopback server:
// (a) small GETs one after another through VKTHTTPSession beside the same GETs through one reused
// libcurl handle; (b) a 200 MB body read through a stream task beside libcurl reading it raw.
// Both print the client's time as a ratio of the raw transport's; the URL session under the
// client is measured too, to show which layer the time goes to.

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <httplib.h>

#include "TestSupport/TemporaryHome.h"
#include "VeltraMobileSDK/Sources/Core/VKTVeltra.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"
#include "bench/TimeReporter.h"

namespace {

constexpr std::size_t smallRequests = 1000;
constexpr std::size_t streamedBytes = 200 * 1000 * 1000;
constexpr std::size_t streamChunk = 64 * 1024;

// A loopback server of its own, answering without delay (no Nagle wait on small answers).
class BenchServer {
  public:
    BenchServer() {
        server_.set_tcp_nodelay(true);
        server_.Get("/small", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"({"id":42,"name":"case"})", "application/json");
        });
        server_.Get("/large", [](const httplib::Request&, httplib::Response& response) {
            const auto chunk = std::make_shared<std::string>(streamChunk, 'x');
            response.set_content_provider(
                streamedBytes, "application/octet-stream",
                [chunk](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    return sink.write(chunk->data(),
                                      std::min({length, chunk->size(), streamedBytes - offset}));
                });
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::yield();
    }
    ~BenchServer() {
        server_.stop();
        thread_.join();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

BenchServer& server() {
    static auto* instance = new BenchServer();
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

// Waits on the calling thread for a completion handler that runs on another.
class Waiter {
  public:
    void signal() {
        std::lock_guard lock(mutex_);
        done_ = true;
        changed_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return done_; });
        done_ = false;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
};

void BM_SmallGETsThroughTheHTTPSession(benchmark::State& state) {
    const URL url = *URL::make(server().url("/small"));
    Waiter waiter;
    for (auto _ : state) {
        for (std::size_t i = 0; i < smallRequests; ++i) {
            auto request = std::make_shared<VKTHTTPRequest>(VKTHTTPRequest::Method::get, url, 30);
            session()
                ->send<VKTHTTPResponse>(request,
                                        [&](Result<std::shared_ptr<VKTHTTPResponse>> result) {
                                            if (!result)
                                                state.SkipWithError("a request failed");
                                            waiter.signal();
                                        })
                ->resume();
            waiter.wait();
        }
    }
    state.SetItemsProcessed(state.iterations() * smallRequests);
}

// The same GETs through the URL session under the HTTP session: what the transport stand-in
// itself costs.
void BM_SmallGETsThroughTheURLSession(benchmark::State& state) {
    const URL url = *URL::make(server().url("/small"));
    static auto platform = [] {
        auto configuration = URLSessionConfiguration::ephemeralConfiguration();
        configuration->setURLCache(nullptr);
        return URLSession::make(configuration);
    }();
    Waiter waiter;
    for (auto _ : state) {
        for (std::size_t i = 0; i < smallRequests; ++i) {
            platform
                ->dataTask(URLRequest(url),
                           [&](std::optional<Bytes>, URLResponsePtr, ErrorPtr error) {
                               if (error)
                                   state.SkipWithError("a request failed");
                               waiter.signal();
                           })
                ->resume();
            waiter.wait();
        }
    }
    state.SetItemsProcessed(state.iterations() * smallRequests);
}

std::size_t discard(char*, std::size_t size, std::size_t count, void* total) {
    *static_cast<std::size_t*>(total) += size * count;
    return size * count;
}

void BM_SmallGETsThroughRawLibcurl(benchmark::State& state) {
    const std::string url = server().url("/small");
    CURL* handle = curl_easy_init();
    std::size_t received = 0;
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, discard);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &received);
    for (auto _ : state) {
        for (std::size_t i = 0; i < smallRequests; ++i) {
            if (curl_easy_perform(handle) != CURLE_OK)
                state.SkipWithError("a request failed");
        }
    }
    curl_easy_cleanup(handle);
    state.SetItemsProcessed(state.iterations() * smallRequests);
}

void BM_StreamedBodyThroughAStreamTask(benchmark::State& state) {
    const URL url = *URL::make(server().url("/large"));
    std::vector<std::uint8_t> buffer(streamChunk);
    for (auto _ : state) {
        Waiter waiter;
        std::shared_ptr<InputStream> stream;
        auto request = std::make_shared<VKTHTTPRequest>(VKTHTTPRequest::Method::get, url, 30);
        session()
            ->stream<VKTBodyStreamResponse>(
                request,
                [&](Result<std::shared_ptr<VKTBodyStreamResponse>> result) {
                    if (result)
                        stream = result.value()->bodyStream();
                    waiter.signal();
                })
            ->resume();
        waiter.wait();
        if (!stream) {
            state.SkipWithError("no stream");
            break;
        }
        stream->open();
        std::size_t total = 0;
        while (true) {
            const auto count = stream->read(buffer.data(), buffer.size());
            if (count <= 0)
                break;
            total += static_cast<std::size_t>(count);
        }
        stream->close();
        if (total != streamedBytes)
            state.SkipWithError("short body");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(streamedBytes));
}

void BM_StreamedBodyThroughRawLibcurl(benchmark::State& state) {
    const std::string url = server().url("/large");
    for (auto _ : state) {
        CURL* handle = curl_easy_init();
        std::size_t total = 0;
        curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, discard);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &total);
        if (curl_easy_perform(handle) != CURLE_OK || total != streamedBytes)
            state.SkipWithError("transfer failed");
        curl_easy_cleanup(handle);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(streamedBytes));
}

BENCHMARK(BM_SmallGETsThroughTheHTTPSession)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmallGETsThroughTheURLSession)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmallGETsThroughRawLibcurl)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StreamedBodyThroughAStreamTask)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_StreamedBodyThroughRawLibcurl)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    TemporaryHome home;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // Built on the main thread before the first request asks for it.
    (void)VKTVeltra::shared()->userAgent();
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto time = [&](const char* name) {
        auto found = reporter.seconds.find(name);
        return found == reporter.seconds.end() ? 0.0 : found->second;
    };
    const double session = time("BM_SmallGETsThroughTheHTTPSession");
    const double platform = time("BM_SmallGETsThroughTheURLSession");
    const double raw = time("BM_SmallGETsThroughRawLibcurl");
    const double streamed = time("BM_StreamedBodyThroughAStreamTask");
    const double rawStream = time("BM_StreamedBodyThroughRawLibcurl");
    if (session > 0 && raw > 0) {
        std::printf("\n%zu small GETs: HTTP session %.1f ms, raw libcurl %.1f ms (ratio %.2f)\n",
                    smallRequests, session * 1000, raw * 1000, session / raw);
        if (platform > 0)
            std::printf("  of which the URL session under it: %.1f ms (ratio %.2f)\n",
                        platform * 1000, platform / raw);
    }
    if (streamed > 0 && rawStream > 0) {
        std::printf("200 MB body: stream task %.0f MB/s, raw libcurl %.0f MB/s (ratio %.2f)\n",
                    streamedBytes / streamed / 1e6, streamedBytes / rawStream / 1e6,
                    streamed / rawStream);
    }
    benchmark::Shutdown();
    curl_global_cleanup();
    return 0;
}
