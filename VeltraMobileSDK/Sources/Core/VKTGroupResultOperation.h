#pragma once
// Runs a group of operations as one: the children run on a private queue between an empty
// starting operation and an empty finishing operation; the errors of everything that finishes
// there are collected, and the group finishes with them once the finishing operation has run.
// Subclasses react to each finished child in operationDidFinish(), add follow-up children, and
// set the result with finish(result).

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationQueue.h"
#include "VeltraMobileSDK/Sources/Core/VKTResultOperation.h"

namespace vkt_group_detail {

// The groups whose child-finished notification the calling thread is inside.
inline thread_local std::vector<const void*> notifyingGroups;

// The private queue's delegate. It reaches the group through a pointer that the group clears
// when it goes away, since children may still report after that.
template <class Group>
class QueueDelegate : public VKTOperationQueueDelegate {
  public:
    explicit QueueDelegate(Group* group) : group_(group) {}

    void detach() {
        std::lock_guard lock(mutex_);
        group_ = nullptr;
    }
    void operationQueueWillAddOperation(VKTOperationQueue& queue,
                                        const std::shared_ptr<Operation>& operation) override {
        std::lock_guard lock(mutex_);
        if (group_)
            group_->operationQueueWillAddOperation(queue, operation);
    }
    void operationQueueOperationDidFinish(VKTOperationQueue& queue,
                                          const std::shared_ptr<Operation>& operation,
                                          const std::vector<ErrorPtr>& errors) override {
        std::lock_guard lock(mutex_);
        if (group_)
            group_->operationQueueOperationDidFinish(queue, operation, errors);
    }

  private:
    std::recursive_mutex mutex_;
    Group* group_;
};

}  // namespace vkt_group_detail

template <class T>
class VKTGroupResultOperation : public VKTResultOperation<T>, public VKTOperationQueueDelegate {
  public:
    explicit VKTGroupResultOperation(std::vector<std::shared_ptr<Operation>> operations) {
        internalQueue_->setSuspended(true);
        internalQueue_->setDelegate(queueDelegate_);
        internalQueue_->addOperation(startingOperation_);
        for (auto& operation : operations)
            internalQueue_->addOperation(std::move(operation));
    }
    ~VKTGroupResultOperation() override { queueDelegate_->detach(); }

    // Children join the private queue; they run after the starting operation, and the group waits
    // for them as long as they arrive before the finishing operation starts.
    void addOperation(std::shared_ptr<Operation> operation) {
        internalQueue_->addOperation(std::move(operation));
    }
    void addOperations(std::vector<std::shared_ptr<Operation>> operations) {
        internalQueue_->addOperations(std::move(operations), false);
    }

    // Adds an error that comes from no child.
    void aggregateError(ErrorPtr error) {
        veltra::MutexLock lock(aggregatedErrorsMutex_);
        aggregatedErrors_.push_back(std::move(error));
    }

    // Every operation of the private queue that finishes, but the two markers, after its errors
    // were collected; on the finishing child's thread.
    virtual void operationDidFinish(const std::shared_ptr<Operation>& /*operation*/,
                                    const std::vector<ErrorPtr>& /*errors*/) {}

    void operationQueueWillAddOperation(VKTOperationQueue& /*queue*/,
                                        const std::shared_ptr<Operation>& operation) override {
        if (operation != finishingOperation_)
            finishingOperation_->addDependency(operation);
        if (operation != startingOperation_)
            operation->addDependency(startingOperation_);
    }

    void operationQueueOperationDidFinish(VKTOperationQueue& /*queue*/,
                                          const std::shared_ptr<Operation>& operation,
                                          const std::vector<ErrorPtr>& errors) override {
        std::vector<ErrorPtr> aggregated;
        {
            veltra::MutexLock lock(aggregatedErrorsMutex_);
            aggregatedErrors_.insert(aggregatedErrors_.end(), errors.begin(), errors.end());
            aggregated = aggregatedErrors_;
        }
        if (operation == finishingOperation_) {
            internalQueue_->setSuspended(true);
            if (!this->isFinishing())
                VKTOperation::finish(std::move(aggregated));
            return;
        }
        if (operation == startingOperation_)
            return;
        auto& notifying = vkt_group_detail::notifyingGroups;
        notifying.push_back(this);
        operationDidFinish(operation, errors);
        notifying.pop_back();
    }

    // Cancels every child, then the group.
    void cancel() override {
        for (const auto& operation : internalQueue_->operations())
            operation->cancel();
        VKTResultOperation<T>::cancel();
    }

  protected:
    void execute() override {
        internalQueue_->addOperation(finishingOperation_);
        internalQueue_->setSuspended(false);
    }

    // No child may still run once the group reports finished.
    void finished(const std::vector<ErrorPtr>& errors) override {
        VKTResultOperation<T>::finished(errors);
        if (internalQueue_->isSuspended() && !startingOperation_->isFinished() &&
            !startingOperation_->isExecuting()) {
            // Never executed (cancelled first, or its conditions failed): drain the cancelled
            // children through the queue.
            auto drained = finishingOperationCompletion();
            for (const auto& operation : internalQueue_->operations())
                operation->cancel();
            execute();
            drained->wait();
            return;
        }
        if (finishingOperation_->isFinished() || finishingOperation_->isExecuting())
            return;
        // Finished early: stop the remaining children and wait for those already running.
        bool anyExecuting = false;
        for (const auto& operation : internalQueue_->operations()) {
            if (operation == finishingOperation_)
                continue;
            anyExecuting = anyExecuting || operation->isExecuting();
            operation->cancel();
        }
        // Inside a child's finish notification that child cannot end before we return.
        const auto& notifying = vkt_group_detail::notifyingGroups;
        const bool insideNotification =
            std::find(notifying.begin(), notifying.end(), this) != notifying.end();
        if (anyExecuting && !insideNotification)
            finishingOperationCompletion()->wait();
    }

  private:
    std::shared_ptr<DispatchSemaphore> finishingOperationCompletion() {
        auto semaphore = std::make_shared<DispatchSemaphore>(0);
        finishingOperation_->addCompletionBlock([semaphore] { semaphore->signal(); });
        return semaphore;
    }

    // Set at construction, read-only after: not guarded.
    std::shared_ptr<VKTOperationQueue> internalQueue_ = VKTOperationQueue::make();
    std::shared_ptr<BlockOperation> startingOperation_ = std::make_shared<BlockOperation>();
    // Set at construction, read-only after: not guarded.
    std::shared_ptr<BlockOperation> finishingOperation_ = std::make_shared<BlockOperation>();
    veltra::Mutex aggregatedErrorsMutex_;
    std::vector<ErrorPtr> aggregatedErrors_ GUARDED_BY(aggregatedErrorsMutex_);
    std::shared_ptr<vkt_group_detail::QueueDelegate<VKTGroupResultOperation>> queueDelegate_
        GUARDED_BY(aggregatedErrorsMutex_) =
            std::make_shared<vkt_group_detail::QueueDelegate<VKTGroupResultOperation>>(this);
};
