#pragma once
// What the HTTP benchmark's timings and its counting child share: the loopback server and where
// the requests go, the HTTP session and a caller that waits on the main queue, and the ways a
// small GET is sent (through the session, through the URL session under it, by raw libcurl on the
// caller's thread, by raw libcurl across the session's hand-offs, by libcurl's multi interface).

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "LoopbackServer/LocalServer.h"
#include "Platform/Foundation/Dispatch.h"
#include "TestSupport/PumpMainQueue.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPSession.h"

namespace sdkhttpbench {

constexpr int concurrency = 50;
constexpr std::size_t streamedBytes = 200 * 1000 * 1000;
constexpr std::size_t streamChunk = 64 * 1024;
constexpr auto patience = std::chrono::seconds(60);

LocalServer& server();

// Where the requests go: this process's loopback server, or in a counting child its
// parent's, given by "--server=".
std::string& parentServer();

std::string serverURL(std::string_view path);

std::shared_ptr<URLSessionConfiguration> configuration();

std::shared_ptr<VKTHTTPSession> session();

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

std::shared_ptr<VKTHTTPRequest> smallRequest();

// One small GET each way, the caller waiting as above; false when it failed or its answer did not
// come in time.
bool getThroughTheHTTPSession(MainQueueLatch& latch);

// The URL session under the HTTP session: what the transport stand-in itself costs.
bool getThroughTheURLSession(MainQueueLatch& latch);

// In a counting child, the file of header field lines its parent's server received ("--headers=").
std::string& headerFieldsFile();

// The header fields the HTTP session sends with a small GET, as the server received them (the
// host and connection fields aside, which libcurl writes itself).
curl_slist* sessionHeaderFields();

// An easy handle for `url` whose body is counted into `received` and dropped. It sends the same
// request as the session: the same header fields, the same encodings accepted.
CURL* rawHandle(const std::string& url, std::size_t* received);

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

// Keeps `inFlight` GETs going through the HTTP session until `count` have been answered; each
// answer starts the next request from the thread it arrives on. False when one failed.
bool concurrentGETsThroughTheHTTPSession(MainQueueLatch& latch, std::size_t count, int inFlight);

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

}  // namespace sdkhttpbench
