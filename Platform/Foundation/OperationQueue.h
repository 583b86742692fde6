#pragma once
// Runs operations once they are ready, up to a maximum concurrency, on the shared dispatch pool
// (or on an underlying dispatch queue). No thread per operation. An operation that is already
// finished when added is treated as done at once. An operation joins one queue only. A queue
// released while it holds operations still runs them, unless it is suspended: then nobody could
// resume it, and its operations are dropped without running.

#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Operation.h"

class DispatchQueue;

class OperationQueue : public std::enable_shared_from_this<OperationQueue> {
  public:
    static constexpr int defaultMaxConcurrentOperationCount = -1;

    OperationQueue();
    virtual ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    // The queue bound to the main queue: one operation at a time, on the main thread.
    static std::shared_ptr<OperationQueue> main();
    // The queue whose operation the calling thread is running; on the main thread otherwise the
    // main queue; else null.
    static std::shared_ptr<OperationQueue> current();

    virtual void addOperation(std::shared_ptr<Operation> operation);
    // Adds each through addOperation, in order; then, when asked, waits for each in order.
    virtual void addOperations(std::vector<std::shared_ptr<Operation>> operations,
                               bool waitUntilFinished);
    // Wraps the block in a BlockOperation and adds it through addOperation.
    void addOperation(UniqueFunction<void()> block);

    // The operations added and not yet finished, in the order added.
    std::vector<std::shared_ptr<Operation>> operations() const;
    std::size_t operationCount() const;
    void cancelAllOperations();
    // Blocks until the queue holds no operation; never times out.
    void waitUntilAllOperationsAreFinished();

    // 1 runs operations one at a time in the order added; only one still waiting for a dependency
    // lets later ones pass. -1 (the default) sets no limit but the pool's. The main queue keeps 1.
    int maxConcurrentOperationCount() const;
    void setMaxConcurrentOperationCount(int count);
    bool isSuspended() const;
    void setSuspended(bool suspended);
    // A copy: another thread may rename the queue meanwhile.
    std::string name() const;
    void setName(std::string name);
    // When set, operations start on this dispatch queue instead of the pool.
    std::shared_ptr<DispatchQueue> underlyingQueue() const;
    void setUnderlyingQueue(std::shared_ptr<DispatchQueue> queue);

  private:
    // `observed`: the queue hears of the operation's state changes (an operation of its own that
    // finishes within its start needs no observer).
    void enqueue(std::shared_ptr<Operation> operation, bool observed);

    struct State;
    std::shared_ptr<State> state_;
};
