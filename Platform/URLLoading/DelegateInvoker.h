#pragma once
// Runs a session's delegate calls on its delegate queue one at a time, in the order posted,
// whatever the queue's own concurrency. Internal to URL loading.

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <source_location>
#include <thread>

#include "Platform/Foundation/OperationQueue.h"
#include "Platform/Foundation/UniqueFunction.h"

class DelegateInvoker : public std::enable_shared_from_this<DelegateInvoker> {
  public:
    explicit DelegateInvoker(std::shared_ptr<OperationQueue> queue);

    void post(UniqueFunction<void()> call);
    const std::shared_ptr<OperationQueue>& queue() const { return queue_; }
    // Where state that only delegate calls touch is touched: debug builds stop when anything
    // but a delegate call of this session touches it.
    void assertIsCurrent(std::source_location where = std::source_location::current()) const;

  private:
    void schedule();
    void runSome();

    std::shared_ptr<OperationQueue> queue_;
    std::mutex mutex_;
    std::deque<UniqueFunction<void()>> calls_;
    bool scheduled_ = false;
    std::atomic<std::thread::id> runner_{};
};
