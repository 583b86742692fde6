#pragma once
// Runs a session's delegate calls on its delegate queue one at a time, in the order posted,
// whatever the queue's own concurrency. Internal to URL loading.

#include <atomic>
#include <memory>
#include <mutex>
#include <source_location>
#include <thread>
#include <vector>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/OperationQueue.h"
#include "Platform/Foundation/UniqueFunction.h"

class DelegateInvoker : public std::enable_shared_from_this<DelegateInvoker> {
  public:
    explicit DelegateInvoker(std::shared_ptr<OperationQueue> queue);

    // `moreFollow`: the call is a piece of a body still arriving. When a batch ends with such a
    // call, the thread waits a moment for the next piece before it gives the queue up, so that a
    // streaming body does not cost a wake-up of the delegate queue for every piece.
    void post(UniqueFunction<void()> call, bool moreFollow = false);
    const std::shared_ptr<OperationQueue>& queue() const { return queue_; }
    // Where state that only delegate calls touch is touched: debug builds stop when anything
    // but a delegate call of this session touches it.
    void assertIsCurrent(std::source_location where = std::source_location::current()) const;

  private:
    void schedule();
    void runSome();

    // Set at construction, read-only after.
    std::shared_ptr<OperationQueue> queue_;
    veltra::Mutex mutex_;
    struct Call {
        UniqueFunction<void()> call;
        bool moreFollow;
    };
    // The calls not yet run are those from `nextCall_` on; the list keeps its room when it
    // empties, so that posting a call allocates nothing once the session is busy.
    std::vector<Call> calls_ GUARDED_BY(mutex_);
    std::size_t nextCall_ GUARDED_BY(mutex_) = 0;
    std::atomic<std::size_t> queued_{0};  // calls waiting, read without the lock while waiting
    bool scheduled_ GUARDED_BY(mutex_) = false;
    std::atomic<std::thread::id> runner_{};  // the thread running a call, read by assertIsCurrent()
};
