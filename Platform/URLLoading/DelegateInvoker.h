#pragma once
// Runs a session's delegate calls on its delegate queue one at a time, in the order posted,
// whatever the queue's own concurrency. Internal to URL loading.

#include <deque>
#include <memory>
#include <mutex>

#include "Platform/Foundation/OperationQueue.h"
#include "Platform/Foundation/UniqueFunction.h"

class DelegateInvoker : public std::enable_shared_from_this<DelegateInvoker> {
  public:
    explicit DelegateInvoker(std::shared_ptr<OperationQueue> queue);

    void post(UniqueFunction<void()> call);
    const std::shared_ptr<OperationQueue>& queue() const { return queue_; }

  private:
    void runSome();

    std::shared_ptr<OperationQueue> queue_;
    std::mutex mutex_;
    std::deque<UniqueFunction<void()>> calls_;
    bool scheduled_ = false;
};
