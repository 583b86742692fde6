#pragma once
// The one thread of the process that drives every transfer of every URL session on libcurl's
// multi interface. Everything that touches a transfer runs on it, posted as commands; nothing on
// it blocks. Internal to URL loading.

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <memory_resource>
#include <mutex>
#include <optional>
#include <source_location>
#include <thread>
#include <unordered_set>
#include <vector>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/Foundation/UniqueFunction.h"

class LoadLoop;

// The check of LoadLoop::assertIsCurrent() for the process's loop.
void assertOnLoadLoop(std::source_location where = std::source_location::current());

class LoadLoop {
  public:
    static LoadLoop& shared();

    // Runs `command` on the loop thread, after the commands posted before it.
    void post(UniqueFunction<void()> command);
    // Loop thread only: runs `work` once the current pass over the transfers is over, before the
    // loop waits again. What a pass hands to other threads goes out together, in one wake-up.
    void afterPass(UniqueFunction<void()> work);
    // Loop thread only: runs `work` at the end of the current pass, before the afterPass() work:
    // what a pass collects (body bytes arriving in several blocks) is handed on once.
    void atEndOfPass(UniqueFunction<void()> work);
    // Loop thread only: runs `work` on the loop thread once `delay` of real time has passed: a
    // pace for work that may wait (progress), not a deadline on the sessions' clock.
    void runAfter(std::chrono::milliseconds delay, UniqueFunction<void()> work);
    bool isCurrent() const { return std::this_thread::get_id() == threadId_; }
    // Any thread (LoadingProcessorHold): keeps the loop thread on the processor it last ran on
    // until as many releases as holds; that processor, -1 when the loop could not be kept there.
    int holdProcessor();
    void releaseProcessor();
    // Where state that the loop thread owns is touched: debug builds stop when another thread
    // touches it.
    void assertIsCurrent(std::source_location where = std::source_location::current()) const {
#if VELTRA_DCHECK_IS_ON()
        veltra::precondition(isCurrent(), "load loop state touched off the load loop thread",
                             where);
#else
        (void)where;
#endif
    }

    // Loop thread only. A handle added must be removed before it is cleaned up; its
    // CURLOPT_PRIVATE is a CurlTransfer, told when the handle is done.
    void addHandle(CURL* handle);
    void removeHandle(CURL* handle);
    // Loop thread only: an easy handle for a transfer, one that an earlier transfer gave back
    // when there is one (with that transfer's options and allocations), and the way back.
    // `leftOver`: what the transfer that gives a handle back says of the options it left set,
    // for the next one to undo (nothing for a new handle).
    struct EasyHandle {
        CURL* handle;
        std::optional<unsigned> leftOver;
    };
    EasyHandle takeEasyHandle();
    void returnEasyHandle(CURL* handle, unsigned leftOver);

    // How much the loop still has to do: commands posted and not yet run, transfers under way and
    // work of its passes not yet run. A test waits for none before checking that no request went
    // out.
    static std::size_t workInFlight();

    // Stops the thread and waits for it; commands not run by then never run. Used at exit, before
    // the libraries curl uses tear down their state.
    void stop();

  private:
    LoadLoop();
    void run();
    void runCommands();
    void dispatchFinishedTransfers();
    void runAfterPass();
    // Runs the delayed work that is due; the loop's wait, `timeout` or less, until the next.
    long runDelayed(long timeout);
    // Loop thread only: `handle` left the multi handle.
    void detached(CURL* handle);

    // Made at construction. Only the loop thread drives it; other threads only wake it
    // (curl_multi_wakeup(), which may be called from any thread).
    CURLM* multi_;
    // Set at construction, read-only after; stop() joins the thread once, as `stopped_` says.
    std::thread thread_;
    std::thread::id threadId_;  // set at construction, read-only after
    // The processor the loop thread ran its last pass on.
    std::atomic<int> processor_{-1};
    int holds_ GUARDED_BY(mutex_) = 0;
    int heldProcessor_ GUARDED_BY(mutex_) = -1;
    cpu_set_t loopProcessors_ GUARDED_BY(mutex_){};  // the loop's before the first hold
    veltra::Mutex mutex_;
    std::vector<UniqueFunction<void()>> commands_ GUARDED_BY(mutex_);
    // Loop thread only. The lists trade places with `running_` as they run, so that none gives
    // up its room.
    std::vector<UniqueFunction<void()>> running_;
    std::vector<UniqueFunction<void()>> endOfPass_;  // loop thread only
    std::vector<UniqueFunction<void()>> afterPass_;  // loop thread only
    struct Delayed {
        std::chrono::steady_clock::time_point due;
        UniqueFunction<void()> work;
    };
    std::vector<Delayed> delayed_;             // loop thread only, in no order
    std::vector<EasyHandle> idleEasyHandles_;  // loop thread only
    // Loop thread only; its nodes come from a pool of their own, as a handle is attached for
    // every transfer.
    std::pmr::unsynchronized_pool_resource attachedNodes_;
    std::pmr::unordered_set<CURL*> attached_{&attachedNodes_};  // loop thread only
    std::atomic<bool> stopping_{false};
    bool stopped_ GUARDED_BY(mutex_) = false;
};
