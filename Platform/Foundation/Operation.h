#pragma once
// A unit of work run by an OperationQueue: readiness, dependencies (across queues), cancellation,
// completion block, waiting. Subclasses may override isReady / isExecuting / isFinished / start /
// main / cancel and keep their own state; they then announce every change of that state with
// willChangeState() / didChangeState(), which is how queues and dependents learn of it.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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
    // queues call it from their worker threads.
    virtual bool isReady();
    virtual bool isExecuting() const;
    virtual bool isFinished() const;
    bool isCancelled() const;

    // Default: finishes at once when cancelled; otherwise executing, main(), finished.
    virtual void start();
    virtual void main() {}
    // Marks the operation cancelled for good and announces a readiness change.
    virtual void cancel();

    virtual void addDependency(std::shared_ptr<Operation> operation);
    void removeDependency(const std::shared_ptr<Operation>& operation);
    std::vector<std::shared_ptr<Operation>> dependencies() const;
    // The base readiness: every dependency has finished.
    bool dependenciesFinished() const;

    // Runs once, on a pool thread, after the operation finished.
    void setCompletionBlock(UniqueFunction<void()> block);
    UniqueFunction<void()> takeCompletionBlock();

    void waitUntilFinished();

    const std::string& name() const;
    void setName(std::string name);

    // Observers of will/did state changes, in registration order, on the changing thread.
    ObservationToken observeState(std::function<void(Operation&, StateChange)> observer);

protected:
    void willChangeState();
    void didChangeState();

private:
    friend class OperationQueue;
    struct State;
    std::unique_ptr<State> state_;
};

// An operation that runs blocks, in order, on the thread that starts it.
class BlockOperation : public Operation {
public:
    explicit BlockOperation(UniqueFunction<void()> block = nullptr);
    void addExecutionBlock(UniqueFunction<void()> block);
    void main() override;

private:
    std::vector<UniqueFunction<void()>> blocks_;
    std::mutex mutex_;
};
