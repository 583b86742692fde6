#include "Platform/Foundation/Operation.h"

#include <algorithm>
#include <atomic>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Observable.h"
#include "Platform/Foundation/Precondition.h"

namespace {

void runOnPool(UniqueFunction<void()> block) {
    if (block)
        DispatchQueue::global()->async(std::move(block));
}

}  // namespace

Operation::Operation() = default;

Operation::~Operation() = default;

bool Operation::isReady() {
    return isCancelled() || dependenciesFinished();
}

bool Operation::isExecuting() const {
    return state_.run.load() == State::Run::executing;
}

bool Operation::isFinished() const {
    return state_.run.load() == State::Run::finished;
}

bool Operation::isCancelled() const {
    return state_.cancelled.load();
}

void Operation::start() {
    const auto run = state_.run.load();
    if (run == State::Run::finished)
        return;
    veltra::precondition(run != State::Run::executing,
                         "The operation is already executing and cannot be started again.");
    if (isCancelled()) {
        finishBaseState();
        return;
    }
    willChangeState();
    auto expected = State::Run::idle;
    const bool claimed = state_.run.compare_exchange_strong(expected, State::Run::executing);
    veltra::precondition(claimed, "The operation was started twice at the same time.");
    didChangeState();
    main();
    finishBaseState();
}

void Operation::finishBaseState() {
    willChangeState();
    state_.run.store(State::Run::finished);
    didChangeState();
}

void Operation::cancel() {
    if (isCancelled())
        return;
    willChangeState();
    state_.cancelled.store(true);
    didChangeState();
}

void Operation::addDependency(std::shared_ptr<Operation> operation) {
    veltra::precondition(operation != nullptr, "Cannot add a null dependency.");
    veltra::precondition(operation.get() != this, "An operation cannot depend on itself.");
    auto self = weak_from_this();
    veltra::precondition(!self.expired(),
                         "An operation must be owned by a std::shared_ptr to take dependencies.");
    {
        veltra::MutexLock lock(state_.mutex);
        auto& dependencies = state_.dependencies;
        if (std::find(dependencies.begin(), dependencies.end(), operation) != dependencies.end()) {
            return;
        }
        dependencies.push_back(operation);
    }
    {
        // Registering under the dependency's lock closes the race with its settling: either it
        // has settled (and is finished), or it will find us among its dependents.
        veltra::MutexLock lock(operation->state_.mutex);
        if (!operation->state_.settled) {
            auto& dependents = operation->state_.dependents;
            std::erase_if(dependents, [](const auto& weak) { return weak.expired(); });
            dependents.push_back(std::move(self));
        }
    }
    announceReadinessChange();
}

void Operation::removeDependency(const std::shared_ptr<Operation>& operation) {
    if (!operation)
        return;
    {
        veltra::MutexLock lock(state_.mutex);
        auto& dependencies = state_.dependencies;
        auto found = std::find(dependencies.begin(), dependencies.end(), operation);
        if (found == dependencies.end())
            return;
        dependencies.erase(found);
    }
    {
        veltra::MutexLock lock(operation->state_.mutex);
        std::erase_if(operation->state_.dependents, [this](const auto& weak) {
            auto dependent = weak.lock();
            return !dependent || dependent.get() == this;
        });
    }
    announceReadinessChange();
}

std::vector<std::shared_ptr<Operation>> Operation::dependencies() const {
    veltra::MutexLock lock(state_.mutex);
    return state_.dependencies;
}

bool Operation::dependenciesFinished() const {
    const auto snapshot = dependencies();
    return std::all_of(snapshot.begin(), snapshot.end(),
                       [](const auto& dependency) { return dependency->isFinished(); });
}

void Operation::setCompletionBlock(UniqueFunction<void()> block) {
    {
        veltra::MutexLock lock(state_.mutex);
        if (!state_.settled) {
            state_.completionBlock = std::move(block);
            return;
        }
    }
    runOnPool(std::move(block));
}

void Operation::addCompletionBlock(UniqueFunction<void()> block) {
    if (!block)
        return;
    {
        veltra::MutexLock lock(state_.mutex);
        if (!state_.settled) {
            auto& current = state_.completionBlock;
            if (!current) {
                current = std::move(block);
            } else {
                current = [first = std::move(current), second = std::move(block)]() mutable {
                    first();
                    second();
                };
            }
            return;
        }
    }
    runOnPool(std::move(block));
}

UniqueFunction<void()> Operation::takeCompletionBlock() {
    veltra::MutexLock lock(state_.mutex);
    return std::move(state_.completionBlock);
}

void Operation::waitUntilFinished() {
    settleIfFinished();
    veltra::MutexLock lock(state_.mutex);
    lock.wait(state_.settledChanged, [this]() REQUIRES(state_.mutex) { return state_.settled; });
}

const std::string& Operation::name() const {
    return state_.name;
}

void Operation::setName(std::string name) {
    veltra::MutexLock lock(state_.mutex);
    state_.name = std::move(name);
}

ObservationToken Operation::observeState(std::function<void(Operation&, StateChange)> observer) {
    auto self = weak_from_this().lock();
    veltra::precondition(self != nullptr,
                         "An operation must be owned by a std::shared_ptr to be observed.");
    return Observers::add(std::shared_ptr<Observers>(std::move(self), &state_.observers),
                          std::move(observer));
}

void Operation::willChangeState() {
    notifyObservers(StateChange::will);
}

void Operation::didChangeState() {
    notifyObservers(StateChange::did);
    settleIfFinished();
}

void Operation::notifyObservers(StateChange change) {
    state_.observers.notify(*this, change);
}

void Operation::settleIfFinished() {
    if (!isFinished())
        return;
    UniqueFunction<void()> completion;
    std::vector<std::weak_ptr<Operation>> dependents;
    {
        veltra::MutexLock lock(state_.mutex);
        if (state_.settled)
            return;
        state_.settled = true;
        completion = std::move(state_.completionBlock);
        dependents.swap(state_.dependents);
    }
    state_.settledChanged.notify_all();
    for (const auto& weak : dependents) {
        if (auto dependent = weak.lock())
            dependent->announceReadinessChange();
    }
    runOnPool(std::move(completion));
}

bool Operation::markEnqueued() {
    veltra::MutexLock lock(state_.mutex);
    return !std::exchange(state_.enqueued, true);
}

void Operation::announceReadinessChange() {
    willChangeState();
    didChangeState();
}

// MARK: - BlockOperation

BlockOperation::BlockOperation(UniqueFunction<void()> block) : first_(std::move(block)) {}

void BlockOperation::addExecutionBlock(UniqueFunction<void()> block) {
    veltra::precondition(!isExecuting() && !isFinished(),
                         "Blocks cannot be added after the operation has started executing or "
                         "finished.");
    veltra::MutexLock lock(mutex_);
    if (block)
        blocks_.push_back(std::move(block));
}

void BlockOperation::main() {
    UniqueFunction<void()> first;
    std::vector<UniqueFunction<void()>> blocks;
    {
        veltra::MutexLock lock(mutex_);
        first = std::move(first_);
        blocks.swap(blocks_);
    }
    // Each block is released once it ran, so that what it captured does not live as long as
    // the operation.
    if (first)
        std::exchange(first, nullptr)();
    for (auto& block : blocks) {
        std::exchange(block, nullptr)();
    }
}
