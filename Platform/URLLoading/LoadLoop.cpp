#include "Platform/URLLoading/LoadLoop.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "Platform/Foundation/Mutex.h"
#include "Platform/URLLoading/CurlTransfer.h"
#include "Platform/URLLoading/LoadingProcessorHold.h"
#include "Platform/URLLoading/URLSessionTesting.h"

namespace {

// Destroyed at exit, before the atexit handlers of the TLS library that curl_global_init
// registered earlier; the loop object itself is left alive so that late callers stay harmless.
struct LoopShutdown {
    LoadLoop* loop = nullptr;
    ~LoopShutdown() {
        if (loop)
            loop->stop();
    }
};

// Commands posted and not yet run, transfers attached and pass work not yet run, of the loop.
std::atomic<std::size_t> loopWorkInFlight{0};

}  // namespace

std::size_t LoadLoop::workInFlight() {
    return loopWorkInFlight.load();
}

std::size_t urlLoadingWorkInFlight() {
    return LoadLoop::workInFlight();
}

LoadLoop& LoadLoop::shared() {
    static LoadLoop* const loop = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return new LoadLoop();
    }();
    static LoopShutdown shutdown{loop};
    return *loop;
}

LoadLoop::LoadLoop() : multi_(curl_multi_init()) {
    thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "URLLoading");
        run();
    });
    threadId_ = thread_.get_id();
}

int LoadLoop::holdProcessor() {
    veltra::MutexLock lock(mutex_);
    if (holds_ > 0) {
        ++holds_;
        return heldProcessor_;
    }
    const int processor = processor_.load(std::memory_order_relaxed);
    if (processor < 0 || processor >= CPU_SETSIZE || stopped_ ||
        ::pthread_getaffinity_np(thread_.native_handle(), sizeof loopProcessors_,
                                 &loopProcessors_) != 0 ||
        !CPU_ISSET(processor, &loopProcessors_))
        return -1;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(processor, &one);
    if (::pthread_setaffinity_np(thread_.native_handle(), sizeof one, &one) != 0)
        return -1;
    holds_ = 1;
    heldProcessor_ = processor;
    return processor;
}

void LoadLoop::releaseProcessor() {
    veltra::MutexLock lock(mutex_);
    if (holds_ == 0 || --holds_ > 0)
        return;
    heldProcessor_ = -1;
    if (!stopped_)
        ::pthread_setaffinity_np(thread_.native_handle(), sizeof loopProcessors_, &loopProcessors_);
}

LoadingProcessorHold::LoadingProcessorHold() {
    if (::pthread_getaffinity_np(::pthread_self(), sizeof allowed_, &allowed_) != 0)
        return;
    const int processor = LoadLoop::shared().holdProcessor();
    if (processor < 0)
        return;
    held_ = true;
    // Only within the processors this thread may use.
    if (!CPU_ISSET(processor, &allowed_))
        return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(processor, &one);
    moved_ = ::pthread_setaffinity_np(::pthread_self(), sizeof one, &one) == 0;
}

LoadingProcessorHold::~LoadingProcessorHold() {
    if (moved_)
        ::pthread_setaffinity_np(::pthread_self(), sizeof allowed_, &allowed_);
    if (held_)
        LoadLoop::shared().releaseProcessor();
}

void LoadLoop::post(UniqueFunction<void()> command) {
    {
        veltra::MutexLock lock(mutex_);
        // Commands that find others waiting need no wake-up of their own: the first one's is
        // still pending (curl keeps it until the loop polls), or the loop has yet to look at the
        // commands before it polls again. One wake-up serves a batch.
        const bool wakes = commands_.empty();
        // After the stop, commands are kept unrun: what they hold stays reachable at exit.
        commands_.push_back(std::move(command));
        loopWorkInFlight.fetch_add(1);
        if (stopped_ || !wakes)
            return;
    }
    curl_multi_wakeup(multi_);
}

void LoadLoop::stop() {
    {
        veltra::MutexLock lock(mutex_);
        if (stopped_)
            return;
        stopped_ = true;
    }
    stopping_ = true;
    curl_multi_wakeup(multi_);
    if (thread_.joinable())
        thread_.join();
}

void assertOnLoadLoop(std::source_location where) {
#if VELTRA_DCHECK_IS_ON()
    LoadLoop::shared().assertIsCurrent(where);
#else
    (void)where;
#endif
}

void LoadLoop::addHandle(CURL* handle) {
    assertIsCurrent();
    curl_multi_add_handle(multi_, handle);
    if (attached_.insert(handle).second)
        loopWorkInFlight.fetch_add(1);
}

void LoadLoop::detached(CURL* handle) {
    if (attached_.erase(handle) > 0)
        loopWorkInFlight.fetch_sub(1);
}

void LoadLoop::afterPass(UniqueFunction<void()> work) {
    assertIsCurrent();
    afterPass_.push_back(std::move(work));
    loopWorkInFlight.fetch_add(1);
}

void LoadLoop::atEndOfPass(UniqueFunction<void()> work) {
    assertIsCurrent();
    endOfPass_.push_back(std::move(work));
    loopWorkInFlight.fetch_add(1);
}

void LoadLoop::runAfter(std::chrono::milliseconds delay, UniqueFunction<void()> work) {
    assertIsCurrent();
    delayed_.push_back({std::chrono::steady_clock::now() + delay, std::move(work)});
    loopWorkInFlight.fetch_add(1);
}

long LoadLoop::runDelayed(long timeout) {
    if (delayed_.empty())
        return timeout;
    const auto now = std::chrono::steady_clock::now();
    std::vector<UniqueFunction<void()>> due;
    auto next = std::chrono::steady_clock::time_point::max();
    std::erase_if(delayed_, [&](Delayed& item) {
        if (item.due <= now) {
            due.push_back(std::move(item.work));
            return true;
        }
        next = std::min(next, item.due);
        return false;
    });
    for (auto& work : due)
        work();
    loopWorkInFlight.fetch_sub(due.size());
    if (!due.empty())
        return 0;  // what they did may have work for the next pass
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
    return timeout < 0 ? static_cast<long>(wait) : std::min(timeout, static_cast<long>(wait));
}

void LoadLoop::runAfterPass() {
    // Work may add more work for this pass.
    auto runAll = [this](std::vector<UniqueFunction<void()>>& list) {
        running_.swap(list);
        for (auto& item : running_)
            item();
        loopWorkInFlight.fetch_sub(running_.size());
        running_.clear();
    };
    while (!endOfPass_.empty() || !afterPass_.empty()) {
        while (!endOfPass_.empty())
            runAll(endOfPass_);
        runAll(afterPass_);
    }
}

void LoadLoop::removeHandle(CURL* handle) {
    assertIsCurrent();
    curl_multi_remove_handle(multi_, handle);
    detached(handle);
}

namespace {

// As many as transfers run at once in a busy process (50 requests in flight, a page's
// resources); more are made when needed and cleaned up after. An idle handle keeps its buffers
// (64 KiB to receive into), and making one costs more than a small transfer.
constexpr std::size_t maximumIdleEasyHandles = 64;

}  // namespace

LoadLoop::EasyHandle LoadLoop::takeEasyHandle() {
    assertIsCurrent();
    if (idleEasyHandles_.empty())
        return {curl_easy_init(), std::nullopt};
    const EasyHandle idle = idleEasyHandles_.back();
    idleEasyHandles_.pop_back();
    return idle;
}

void LoadLoop::returnEasyHandle(CURL* handle, unsigned leftOver) {
    assertIsCurrent();
    // The next transfer may belong to another session, and a share handle cannot be cleaned up
    // while a handle still uses it: the handle leaves it before it waits. A session's share
    // handle is cleaned up by a later command, so the handle has left it by then. The handle
    // keeps its options: the next transfer sets those that vary, and undoes what `leftOver` says.
    curl_easy_setopt(handle, CURLOPT_SHARE, nullptr);
    if (idleEasyHandles_.size() >= maximumIdleEasyHandles)
        return curl_easy_cleanup(handle);
    idleEasyHandles_.push_back({handle, leftOver});
}

void LoadLoop::runCommands() {
    {
        veltra::MutexLock lock(mutex_);
        if (stopped_)
            return;
        running_.swap(commands_);
    }
    for (auto& command : running_)
        command();
    // Destroyed here, outside the lock.
    const std::size_t ran = running_.size();
    running_.clear();
    loopWorkInFlight.fetch_sub(ran);
}

void LoadLoop::dispatchFinishedTransfers() {
    int remaining = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &remaining)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        CURL* handle = message->easy_handle;
        const CURLcode result = message->data.result;
        void* owner = nullptr;
        curl_easy_getinfo(handle, CURLINFO_PRIVATE, &owner);
        // The transfer leaves the multi handle before its owner hears of it, so that the owner
        // may destroy it right away.
        curl_multi_remove_handle(multi_, handle);
        if (owner)
            static_cast<CurlTransfer*>(owner)->handleDone(result);
        // Counted as attached until its owner has handed the outcome on.
        detached(handle);
    }
}

void LoadLoop::run() {
    while (!stopping_) {
        processor_.store(::sched_getcpu(), std::memory_order_relaxed);
        runCommands();
        int running = 0;
        curl_multi_perform(multi_, &running);
        dispatchFinishedTransfers();
        runAfterPass();
        long timeout = -1;
        curl_multi_timeout(multi_, &timeout);
        if (timeout < 0 || timeout > 1000)
            timeout = 1000;
        timeout = runDelayed(timeout);
        {
            veltra::MutexLock lock(mutex_);
            if (!commands_.empty())
                timeout = 0;
        }
        curl_multi_poll(multi_, nullptr, 0, static_cast<int>(timeout), nullptr);
    }
}
