/*
 * Drives an operation from enqueueing through condition checks and execution to a single finishing
 * step. willEnqueue() makes it pending, and a readiness query then starts the condition
 * evaluation, whose answer makes it ready for start() and main(). Every way out, whether normal,
 * cancelled or failed, goes through runFinishingStep(). The state and the lists have separate
 * mutexes, and getters return copies so that callbacks run without those locks held.
 */
#include "VeltraMobileSDK/Sources/Core/VKTOperation.h"

#include "Platform/Foundation/Mutex.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraMobileSDK/Sources/Core/VKTPrecondition.h"

VKTOperation::VKTOperation() : progress_(Progress::discreteProgress(0)) {}

VKTOperation::~VKTOperation() = default;

VKTOperation::State VKTOperation::state() const {
    veltra::MutexLock lock(stateMutex_);
    return state_;
}

void VKTOperation::writeState(State state) {
    // The change notifications surround the locked section rather than run inside it, so code they
    // trigger can call state(), which takes the same mutex.
    willChangeState();
    {
        veltra::MutexLock lock(stateMutex_);
        // Finished is final: a late write, such as a ready from a slow condition, cannot revive
        // the operation.
        if (state_ != State::finished)
            state_ = state;
    }
    didChangeState();
}

std::vector<VKTOperationConditionPtr> VKTOperation::conditions() const {
    veltra::MutexLock lock(listsMutex_);
    return conditions_;
}

void VKTOperation::addCondition(VKTOperationConditionPtr condition) {
    // Stricter than the checks for observers and dependencies: once evaluation starts, the
    // conditions have been copied and a new one would not be evaluated.
    VKTPrecondition(state() <= State::pending,
                    "Cannot modify conditions after execution has begun.");
    veltra::MutexLock lock(listsMutex_);
    conditions_.push_back(std::move(condition));
}

std::vector<VKTOperationObserverPtr> VKTOperation::observers() const {
    veltra::MutexLock lock(listsMutex_);
    return observers_;
}

void VKTOperation::addObserver(VKTOperationObserverPtr observer) {
    VKTPrecondition(state() < State::executing,
                    "Cannot modify observers after execution has begun.");
    veltra::MutexLock lock(listsMutex_);
    observers_.push_back(std::move(observer));
}

void VKTOperation::addDependency(std::shared_ptr<Operation> operation) {
    VKTPrecondition(state() < State::executing,
                    "Dependencies cannot be modified after execution has begun.");
    Operation::addDependency(std::move(operation));
}

void VKTOperation::willEnqueue() {
    writeState(State::pending);
}

std::vector<ErrorPtr> VKTOperation::errors() const {
    veltra::MutexLock lock(listsMutex_);
    return errors_;
}

void VKTOperation::appendErrors(const std::vector<ErrorPtr>& errors) {
    if (errors.empty())
        return;
    veltra::MutexLock lock(listsMutex_);
    errors_.insert(errors_.end(), errors.begin(), errors.end());
}

// Has a side effect: when pending and the platform operation is ready, it starts the condition
// evaluation and still answers false. The later change to ready is what makes a new query succeed.
// A cancelled operation reports ready early so that the queue can start it and let it finish.
bool VKTOperation::isReady() {
    switch (state()) {
        case State::initialized:
        case State::evaluatingConditions:
            return isCancelled();
        case State::pending:
            if (isCancelled())
                return true;
            if (Operation::isReady())
                evaluateConditions();
            return false;
        case State::ready:
            return Operation::isReady() || isCancelled();
        case State::executing:
        case State::finishing:
        case State::finished:
            return false;
    }
    return false;
}

bool VKTOperation::isExecuting() const {
    return state() == State::executing;
}
bool VKTOperation::isFinished() const {
    return state() == State::finished;
}
bool VKTOperation::isFinishing() const {
    return state() == State::finishing;
}

void VKTOperation::evaluateConditions() {
    // Covers both the check and the write, so of two concurrent queries the second sees
    // evaluatingConditions and returns.
    veltra::MutexLock lock(evaluateConditionsMutex_);
    // Repeated readiness queries start one evaluation only.
    if (state() != State::pending)
        return;
    writeState(State::evaluatingConditions);
    std::weak_ptr<VKTOperation> weakSelf = self();
    VKTEvaluateConditions(conditions(), self(), [weakSelf](std::vector<ErrorPtr> failures) {
        auto self = weakSelf.lock();
        // A cancelled operation counts as ready while evaluating; its answer no longer matters.
        if (!self || self->isCancelled())
            return;
        // Errors go in before the state changes, because main() may run as soon as the operation
        // is ready and relies on them to skip the work.
        self->appendErrors(failures);
        self->writeState(State::ready);
    });
}

void VKTOperation::start() {
    // Bypasses main(), whose precondition would fail for an operation cancelled before it became
    // ready.
    if (isCancelled()) {
        runFinishingStep({});
        return;
    }
    main();
}

void VKTOperation::main() {
    VKTPrecondition(state() == State::ready,
                    "This operation must be performed on an operation queue.");
    // Failed conditions end up here: execute() is skipped and observers get operationDidFinish
    // without an operationDidStart.
    if (!errors().empty() || isCancelled()) {
        runFinishingStep({});
        return;
    }
    writeState(State::executing);
    auto operation = self();
    for (const auto& observer : observers())
        observer->operationDidStart(operation);
    execute();
}

void VKTOperation::execute() {
    VKTLogError("VKTOperation", [this] {
        return VKTUnqualifiedTypeName(typeid(*this)) + " must override `execute()`.";
    });
    // Finishes even without any work, so the operation does not stay executing forever.
    runFinishingStep({});
}

void VKTOperation::finish(std::vector<ErrorPtr> errors) {
    runFinishingStep(std::move(errors));
}

// A null error gives an empty list, which is a finish without a new error.
void VKTOperation::finishWithError(ErrorPtr error) {
    std::vector<ErrorPtr> errors;
    if (error)
        errors.push_back(std::move(error));
    runFinishingStep(std::move(errors));
}

void VKTOperation::cancelWithError(ErrorPtr error) {
    // Recorded before cancelling, since cancellation can let the queue start and finish the
    // operation at once, and the finishing step copies the errors.
    if (error)
        appendErrors({std::move(error)});
    cancel();
}

void VKTOperation::produceOperation(std::shared_ptr<Operation> operation) {
    auto producer = self();
    for (const auto& observer : observers())
        observer->operationDidProduceOperation(producer, operation);
}

void VKTOperation::runFinishingStep(std::vector<ErrorPtr> errors) {
    // This check before the lock lets finished() or an observer call finish() again on the same
    // thread without locking finishMutex_ twice. The check after the lock stops a second thread
    // that passed this one while the first was still working.
    if (state() >= State::finishing)
        return;
    veltra::MutexLock lock(finishMutex_);
    if (state() >= State::finishing)
        return;
    // Held until the end: observers may drop the last other reference.
    auto operation = self();
    writeState(State::finishing);
    appendErrors(errors);
    const auto all = this->errors();
    finished(all);
    for (const auto& observer : observers())
        observer->operationDidFinish(operation, all);
    // Written last, so whoever sees the operation finished knows that the hook and all observers
    // have already run.
    writeState(State::finished);
}
