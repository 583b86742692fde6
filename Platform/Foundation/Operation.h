#pragma once
// A unit of work run by an OperationQueue: readiness, dependencies (across queues), cancellation,
// completion block, waiting. Subclasses may override isReady / isExecuting / isFinished / start /
// main / cancel and keep their own state; they then announce every change of that state with
// willChangeState() / didChangeState(), which is how queues and dependents learn of it.
// Operations are always owned through std::shared_ptr (std::make_shared).

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Observable.h"
#include "Platform/Foundation/Observation.h"
#include "Platform/Foundation/UniqueFunction.h"

class OperationQueue;

class Operation : public std::enable_shared_from_this<Operation> {
  public:
    enum class StateChange { will, did };

    Operation();
    virtual ~Operation();
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    // Default: cancelled, or every dependency finished. May have side effects in subclasses;
    // queues call it from their worker threads, never while holding a lock of theirs.
    virtual bool isReady();
    virtual bool isExecuting() const;
    virtual bool isFinished() const;
    bool isCancelled() const;

    // Default: finishes at once when cancelled; otherwise executing, main(), finished. Does
    // nothing on a finished operation; starting an executing one stops the process.
    virtual void start();
    virtual void main() {}
    // Marks the operation cancelled for good and announces a readiness change.
    virtual void cancel();

    virtual void addDependency(std::shared_ptr<Operation> operation);
    void removeDependency(const std::shared_ptr<Operation>& operation);
    std::vector<std::shared_ptr<Operation>> dependencies() const;
    // The base readiness: every dependency has finished.
    bool dependenciesFinished() const;

    // Runs once, on a pool thread, after the operation finished. A block set on an operation
    // that has already finished runs at once (on a pool thread) rather than never.
    void setCompletionBlock(UniqueFunction<void()> block);
    // Chains a block after the current completion block, atomically.
    void addCompletionBlock(UniqueFunction<void()> block);
    UniqueFunction<void()> takeCompletionBlock();

    // Blocks the calling thread until the operation has finished; never times out.
    void waitUntilFinished();

    const std::string& name() const;
    void setName(std::string name);

    // Observers of will/did state changes, in registration order, on the changing thread.
    ObservationToken observeState(std::function<void(Operation&, StateChange)> observer);

  protected:
    // Announce a change of isReady / isExecuting / isFinished / isCancelled. Call them on the
    // changing thread, outside any lock that those getters take: didChangeState() reads
    // isFinished() to release dependents, run the completion block and wake waiters.
    void willChangeState();
    void didChangeState();

  private:
    friend class OperationQueue;
    using Observers = veltra::CallbackRegistry<Operation&, StateChange>;

    // In the operation's own block: queues make operations by the thousand.
    struct State {
        enum class Run { idle, executing, finished };

        mutable veltra::Mutex mutex;
        std::atomic<bool> cancelled{false};
        std::atomic<Run> run{Run::idle};
        // Set by the queue that accepted the operation; an operation joins one queue only.
        bool enqueued GUARDED_BY(mutex) = false;
        // The finish has been seen: dependents released, waiters woken, completion block taken.
        bool settled GUARDED_BY(mutex) = false;
        std::condition_variable settledChanged;
        std::vector<std::shared_ptr<Operation>> dependencies GUARDED_BY(mutex);
        std::vector<std::weak_ptr<Operation>> dependents GUARDED_BY(mutex);
        UniqueFunction<void()> completionBlock GUARDED_BY(mutex);
        std::string name GUARDED_BY(mutex);
        // Reached through the operation's own ownership, which tokens hold weakly.
        // Thread-safe itself (it takes its own lock), and told outside this one.
        Observers observers;
    };

    void notifyObservers(StateChange change);
    // Once the operation is finished: releases dependents, wakes waiters, schedules the
    // completion block. Runs its effects once however often it is called.
    void settleIfFinished();
    void announceReadinessChange();
    void finishBaseState();
    // For the accepting queue: false when another queue has accepted the operation already.
    bool markEnqueued();

    State state_;
};

// An operation that runs blocks, in order, on the thread that starts it.
class BlockOperation : public Operation {
  public:
    explicit BlockOperation(UniqueFunction<void()> block = nullptr);
    // Stops the process once the operation has started executing or has finished.
    void addExecutionBlock(UniqueFunction<void()> block);
    void main() override;

  private:
    // The block it was made with (the usual only one), then the added ones.
    UniqueFunction<void()> first_ GUARDED_BY(mutex_);
    std::vector<UniqueFunction<void()>> blocks_ GUARDED_BY(mutex_);
    veltra::Mutex mutex_;
};
