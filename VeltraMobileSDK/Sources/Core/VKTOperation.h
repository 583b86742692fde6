#pragma once
// The base of every unit of asynchronous work in the SDK and the libraries above it. Beyond the
// platform operation it has a seven-state life cycle, conditions that must be satisfied before
// the work runs, observers of its start, products and end, the errors it collected, and a
// progress. Subclasses put their work in execute() and end it with finish() from any thread.
// Operations run on a VKTOperationQueue, which wires conditions and observers, and are owned
// through std::shared_ptr.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Operation.h"
#include "Platform/Foundation/Progress.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationCondition.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationObserver.h"

class VKTOperation : public Operation {
  public:
    // Ordered: a later state compares greater.
    enum class State : std::uint8_t {
        initialized = 0,
        pending = 1,
        evaluatingConditions = 2,
        ready = 3,
        executing = 4,
        finishing = 5,
        finished = 6,
    };

    VKTOperation();
    ~VKTOperation() override;

    // Conditions may be added until the operation leaves pending, observers and dependencies
    // until it executes; later is a programming error.
    virtual std::vector<VKTOperationConditionPtr> conditions() const;
    virtual void addCondition(VKTOperationConditionPtr condition);
    virtual std::vector<VKTOperationObserverPtr> observers() const;
    virtual void addObserver(VKTOperationObserverPtr observer);
    void addDependency(std::shared_ptr<Operation> operation) override;

    // Marks the operation as accepted by a queue.
    void willEnqueue();

    // The errors collected so far: condition failures, then recorded ones, then finishing ones.
    virtual std::vector<ErrorPtr> errors() const;
    const std::shared_ptr<Progress>& progress() const { return progress_; }

    bool isReady() override;
    bool isExecuting() const override;
    bool isFinished() const override;
    bool isFinishing() const;

    void start() override;
    void main() override;

    // Ends the operation with these errors. Only the first request has an effect; a request made
    // while the operation is finishing or finished returns at once. Any thread.
    void finish(std::vector<ErrorPtr> errors = {});
    void finishWithError(ErrorPtr error);
    // Records the error, when given, then cancels.
    void cancelWithError(ErrorPtr error);
    // Hands a new operation to every observer; the queue's observer adds it to that queue.
    void produceOperation(std::shared_ptr<Operation> operation);

  protected:
    // The work. The default logs that it is missing and finishes.
    virtual void execute();
    // Called once in the finishing step with every collected error.
    virtual void finished(const std::vector<ErrorPtr>& /*errors*/) {}

    State state() const;
    std::shared_ptr<VKTOperation> self() {
        return std::static_pointer_cast<VKTOperation>(shared_from_this());
    }

  private:
    void writeState(State state);
    void evaluateConditions();
    void appendErrors(const std::vector<ErrorPtr>& errors);
    void runFinishingStep(std::vector<ErrorPtr> errors);

    mutable veltra::Mutex stateMutex_;
    State state_ GUARDED_BY(stateMutex_) = State::initialized;
    veltra::Mutex evaluateConditionsMutex_;
    veltra::Mutex finishMutex_;
    mutable veltra::Mutex listsMutex_;
    std::vector<VKTOperationConditionPtr> conditions_ GUARDED_BY(listsMutex_);
    std::vector<VKTOperationObserverPtr> observers_ GUARDED_BY(listsMutex_);
    std::vector<ErrorPtr> errors_ GUARDED_BY(listsMutex_);
    std::shared_ptr<Progress> progress_ GUARDED_BY(listsMutex_);
};

inline void addDependencies(Operation& operation,
                            const std::vector<std::shared_ptr<Operation>>& dependencies) {
    for (const auto& dependency : dependencies)
        operation.addDependency(dependency);
}
