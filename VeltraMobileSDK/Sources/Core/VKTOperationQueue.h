#pragma once
// The queue every VKTOperation runs on. When it accepts an operation it adds the operations the
// conditions ask for, orders operations whose conditions are mutually exclusive by type (across
// every queue of the process), lets produced operations land on the same queue, and tells its
// delegate about each operation before it is queued and after it finished. Plain operations are
// accepted too; for them only the end is reported.

#include <memory>
#include <mutex>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/OperationQueue.h"

class VKTOperationQueue;

// Both methods are optional: the defaults do nothing.
class VKTOperationQueueDelegate {
  public:
    virtual ~VKTOperationQueueDelegate() = default;
    // On the adding thread, before the operation is queued.
    virtual void operationQueueWillAddOperation(VKTOperationQueue& /*queue*/,
                                                const std::shared_ptr<Operation>& /*operation*/) {}
    // A VKTOperation reports from inside its finishing step with all its errors; a plain
    // operation from its completion block with none.
    virtual void operationQueueOperationDidFinish(VKTOperationQueue& /*queue*/,
                                                  const std::shared_ptr<Operation>& /*operation*/,
                                                  const std::vector<ErrorPtr>& /*errors*/) {}
};

class VKTOperationQueue : public OperationQueue {
  public:
    VKTOperationQueue() = default;
    static std::shared_ptr<VKTOperationQueue> make() {
        return std::make_shared<VKTOperationQueue>();
    }

    // Held weakly.
    std::shared_ptr<VKTOperationQueueDelegate> delegate() const;
    void setDelegate(std::weak_ptr<VKTOperationQueueDelegate> delegate);

    // Every way of adding, addOperations included, comes through here.
    using OperationQueue::addOperation;
    void addOperation(std::shared_ptr<Operation> operation) override;
    using OperationQueue::addOperations;
    void addOperations(std::vector<std::shared_ptr<Operation>> operations) {
        OperationQueue::addOperations(std::move(operations), false);
    }

  private:
    std::shared_ptr<VKTOperationQueue> self() {
        return std::static_pointer_cast<VKTOperationQueue>(shared_from_this());
    }
    void addVKTOperation(const std::shared_ptr<class VKTOperation>& operation);
    void announce(const std::shared_ptr<Operation>& operation);

    mutable veltra::Mutex mutex_;
    std::weak_ptr<VKTOperationQueueDelegate> delegate_ GUARDED_BY(mutex_);
};
