#include "Platform/Foundation/OperationQueue.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory_resource>
#include <mutex>
#include <optional>
#include <set>

#include <fmt/format.h>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/NodeRoom.h"
#include "Platform/Foundation/Precondition.h"

namespace {

// The queue whose operation this thread is starting.
thread_local std::weak_ptr<OperationQueue> startingQueue;

class StartingQueueScope {
  public:
    explicit StartingQueueScope(std::weak_ptr<OperationQueue> queue)
        : saved_(std::exchange(startingQueue, std::move(queue))) {}
    ~StartingQueueScope() { startingQueue = std::move(saved_); }
    StartingQueueScope(const StartingQueueScope&) = delete;
    StartingQueueScope& operator=(const StartingQueueScope&) = delete;

  private:
    std::weak_ptr<OperationQueue> saved_;
};

}  // namespace

// All scheduling happens in one pass at a time (the pump), on a pool thread, without the lock
// held while operations are asked isReady / isFinished or started: those calls may announce
// state changes or add operations re-entrantly. Every announcement marks its operation for a
// fresh look and asks for another pass, so no change is missed.
struct OperationQueue::State : std::enable_shared_from_this<OperationQueue::State> {
    enum class Phase { waiting, started };
    struct Entry {
        std::shared_ptr<Operation> operation;
        ObservationToken token;
        Phase phase = Phase::waiting;
    };

    mutable veltra::Mutex mutex;
    std::condition_variable emptied;
    // The nodes of the containers below, used under the lock only: an operation added and
    // released again reuses the nodes of an earlier one instead of three allocations.
    NodeRoom nodes GUARDED_BY(mutex);
    // By order of addition.
    std::pmr::map<std::uint64_t, Entry> entries GUARDED_BY(mutex){&nodes};
    std::uint64_t nextSequence GUARDED_BY(mutex) = 0;
    // Waiting operations whose readiness may have changed since they were last asked.
    std::pmr::set<std::uint64_t> readinessToCheck GUARDED_BY(mutex){&nodes};
    // Operations that may have finished since they were last asked.
    std::pmr::set<std::uint64_t> finishToCheck GUARDED_BY(mutex){&nodes};
    int maxConcurrent GUARDED_BY(mutex) = defaultMaxConcurrentOperationCount;
    int started GUARDED_BY(mutex) = 0;
    bool suspended GUARDED_BY(mutex) = false;
    bool pumping GUARDED_BY(mutex) = false;
    bool pumpRequested GUARDED_BY(mutex) = false;
    bool isMain GUARDED_BY(mutex) = false;
    std::string name GUARDED_BY(mutex);
    std::shared_ptr<DispatchQueue> underlying GUARDED_BY(mutex);
    std::weak_ptr<OperationQueue> owner GUARDED_BY(mutex);
    // Keeps the queue's work going while it holds operations, also after its owner is gone.
    std::shared_ptr<State> keepAlive GUARDED_BY(mutex);

    bool hasRoomLocked() const REQUIRES(mutex) {
        return maxConcurrent < 0 || started < maxConcurrent;
    }

    // Returns true when the caller must dispatch a pump.
    bool requestPumpLocked() REQUIRES(mutex) {
        pumpRequested = true;
        return !std::exchange(pumping, true);
    }

    void requestPump() {
        bool dispatch;
        {
            veltra::MutexLock lock(mutex);
            dispatch = requestPumpLocked();
        }
        if (dispatch)
            dispatchPump();
    }

    void dispatchPump() {
        DispatchQueue::global()->async([self = shared_from_this()] { self->pump(); });
    }

    // False when the operation has been released already.
    bool markChangedLocked(std::uint64_t sequence) REQUIRES(mutex) {
        auto found = entries.find(sequence);
        if (found == entries.end())
            return false;
        finishToCheck.insert(sequence);
        if (found->second.phase == Phase::waiting)
            readinessToCheck.insert(sequence);
        return true;
    }

    void noteChange(std::uint64_t sequence) {
        bool dispatch;
        {
            veltra::MutexLock lock(mutex);
            if (!markChangedLocked(sequence))
                return;
            dispatch = requestPumpLocked();
        }
        if (dispatch)
            dispatchPump();
    }

    // An operation started by a pass, with what its run needs.
    struct Start {
        std::uint64_t sequence;
        std::shared_ptr<Operation> operation;
        std::weak_ptr<OperationQueue> queue;
    };

    void run(const Start& start) {
        StartingQueueScope scope(start.queue);
        if (!start.operation->isFinished())
            start.operation->start();
    }

    // Runs on the global queue. An operation bound for the global queue too runs on this very
    // thread once the pass is over, instead of waking another thread for it; the pass after it
    // (to release it and start the next) also stays here when no other pass is under way.
    //
    // A serial queue can start nothing else while its operation runs here, so this thread keeps
    // the pass for itself meanwhile: the operation's finish then wakes no other thread.
    void pump() {
        for (;;) {
            std::optional<Start> here;
            bool keepsPass = false;
            for (;;) {
                {
                    veltra::MutexLock lock(mutex);
                    if (!pumpRequested) {
                        keepsPass = here && maxConcurrent == 1;
                        pumping = keepsPass;
                        break;
                    }
                    pumpRequested = false;
                }
                releaseFinishedOperations();
                startReadyOperations(here);
            }
            if (!here)
                return;
            run(*here);
            {
                veltra::MutexLock lock(mutex);
                if (keepsPass) {
                    markChangedLocked(here->sequence);
                    pumpRequested = true;
                } else if (!markChangedLocked(here->sequence) || !requestPumpLocked()) {
                    return;
                }
            }
        }
    }

    void releaseFinishedOperations() {
        std::vector<std::pair<std::uint64_t, std::shared_ptr<Operation>>> candidates;
        {
            veltra::MutexLock lock(mutex);
            for (auto sequence : finishToCheck) {
                auto found = entries.find(sequence);
                if (found != entries.end())
                    candidates.emplace_back(sequence, found->second.operation);
            }
            finishToCheck.clear();
        }
        std::vector<Entry> released;
        std::shared_ptr<State> lastReference;
        for (auto& [sequence, operation] : candidates) {
            if (!operation->isFinished())
                continue;
            veltra::MutexLock lock(mutex);
            auto found = entries.find(sequence);
            if (found == entries.end())
                continue;
            if (found->second.phase == Phase::started)
                --started;
            released.push_back(std::move(found->second));
            entries.erase(found);
            readinessToCheck.erase(sequence);
            if (entries.empty()) {
                lastReference = std::move(keepAlive);
                emptied.notify_all();
            }
        }
        for (auto& entry : released) {
            entry.token.invalidate();
            // Covers operations that turned finished without announcing it.
            entry.operation->settleIfFinished();
        }
    }

    struct Waiting {
        std::uint64_t sequence;
        std::shared_ptr<Operation> operation;
    };

    // A serial queue starts its operations in the order added. One added before `candidate`
    // whose dependencies are done goes first, also while it is still getting ready: readiness
    // may be decided on another thread (conditions), and a later operation that happens to be
    // decided sooner must not overtake it. Returns that one when it is ready, none while it is
    // not, and `candidate` when nothing earlier is due.
    std::optional<Waiting> firstInOrder(Waiting candidate) {
        std::vector<Waiting> earlier;
        {
            veltra::MutexLock lock(mutex);
            for (const auto& [sequence, entry] : entries) {
                if (sequence >= candidate.sequence)
                    break;
                if (entry.phase == Phase::waiting)
                    earlier.push_back({sequence, entry.operation});
            }
        }
        for (auto& waiting : earlier) {
            Operation& operation = *waiting.operation;
            if (operation.isFinished() || operation.isExecuting())
                continue;
            if (!operation.isCancelled() && !operation.dependenciesFinished())
                continue;
            if (operation.isReady())
                return std::move(waiting);
            return std::nullopt;
        }
        return candidate;
    }

    void startReadyOperations(std::optional<Start>& here) {
        for (;;) {
            std::uint64_t sequence;
            std::shared_ptr<Operation> operation;
            bool serial;
            {
                veltra::MutexLock lock(mutex);
                if (suspended || !hasRoomLocked() || readinessToCheck.empty())
                    return;
                sequence = readinessToCheck.extract(readinessToCheck.begin()).value();
                auto found = entries.find(sequence);
                if (found == entries.end() || found->second.phase != Phase::waiting)
                    continue;
                operation = found->second.operation;
                serial = maxConcurrent == 1;
            }
            if (!operation->isReady())
                continue;
            if (serial) {
                auto first = firstInOrder({sequence, operation});
                if (!first || first->sequence != sequence) {
                    // Looked at again once the earlier one has started or announced itself.
                    veltra::MutexLock lock(mutex);
                    readinessToCheck.insert(sequence);
                    if (!first)
                        return;
                }
                if (first->sequence != sequence) {
                    sequence = first->sequence;
                    operation = std::move(first->operation);
                }
            }
            Start start{sequence, std::move(operation), {}};
            std::shared_ptr<DispatchQueue> target;
            {
                veltra::MutexLock lock(mutex);
                auto found = entries.find(sequence);
                if (found == entries.end() || found->second.phase != Phase::waiting)
                    continue;
                if (suspended || !hasRoomLocked()) {
                    readinessToCheck.insert(sequence);
                    return;
                }
                found->second.phase = Phase::started;
                ++started;
                start.queue = owner;
                target = underlying;
            }
            if (!target && !here) {
                here = std::move(start);
                continue;
            }
            if (!target)
                target = DispatchQueue::global();
            target->async([self = shared_from_this(), start = std::move(start)] {
                self->run(start);
                // An asynchronous operation keeps its place until it announces its finish; a
                // synchronous one is released now.
                self->noteChange(start.sequence);
            });
        }
    }
};

OperationQueue::OperationQueue() : state_(std::make_shared<State>()) {
    state_->name = fmt::format("OperationQueue {}", fmt::ptr(this));
}

OperationQueue::~OperationQueue() {
    // A suspended queue that nobody can resume any more would hold its operations for good.
    // They are destroyed outside the lock; their nodes go back to the pool under it.
    std::vector<State::Entry> dropped;
    std::shared_ptr<State> lastReference;
    {
        veltra::MutexLock lock(state_->mutex);
        if (!state_->suspended)
            return;
        dropped.reserve(state_->entries.size());
        for (auto& [sequence, entry] : state_->entries)
            dropped.push_back(std::move(entry));
        state_->entries.clear();
        state_->readinessToCheck.clear();
        state_->finishToCheck.clear();
        lastReference = std::move(state_->keepAlive);
    }
}

std::shared_ptr<OperationQueue> OperationQueue::main() {
    static const NoDestructor<std::shared_ptr<OperationQueue>> queue([] {
        auto made = std::make_shared<OperationQueue>();
        veltra::MutexLock lock(made->state_->mutex);
        made->state_->isMain = true;
        made->state_->maxConcurrent = 1;
        made->state_->name = "Main Queue";
        made->state_->underlying = DispatchQueue::main();
        made->state_->owner = made;
        return made;
    }());
    return *queue;
}

std::shared_ptr<OperationQueue> OperationQueue::current() {
    if (auto queue = startingQueue.lock())
        return queue;
    if (Thread::isMainThread())
        return main();
    return nullptr;
}

void OperationQueue::addOperation(std::shared_ptr<Operation> operation) {
    enqueue(std::move(operation), true);
}

void OperationQueue::enqueue(std::shared_ptr<Operation> operation, bool observed) {
    veltra::precondition(operation != nullptr, "Cannot add a null operation to a queue.");
    veltra::precondition(!operation->isExecuting(),
                         "The operation is executing and cannot be enqueued.");
    veltra::precondition(operation->markEnqueued(),
                         "The operation is already enqueued on a queue.");
    std::uint64_t sequence;
    bool dispatch = false;
    {
        veltra::MutexLock lock(state_->mutex);
        if (state_->owner.expired())
            state_->owner = weak_from_this();
        sequence = state_->nextSequence++;
        state_->entries.emplace(sequence, State::Entry{operation, {}, State::Phase::waiting});
        state_->readinessToCheck.insert(sequence);
        state_->finishToCheck.insert(sequence);
        if (!state_->keepAlive)
            state_->keepAlive = state_;
        // Without an observer there is nothing a pass could miss: it is asked for here, under
        // the same lock.
        if (!observed)
            dispatch = state_->requestPumpLocked();
    }
    if (!observed) {
        if (dispatch)
            state_->dispatchPump();
        return;
    }
    {
        auto token = operation->observeState([weakState = std::weak_ptr(state_), sequence](
                                                 Operation&, Operation::StateChange change) {
            if (change != Operation::StateChange::did)
                return;
            if (auto state = weakState.lock())
                state->noteChange(sequence);
        });
        veltra::MutexLock lock(state_->mutex);
        auto found = state_->entries.find(sequence);
        // Otherwise already released: the token ends here, outside the lock.
        if (found != state_->entries.end())
            found->second.token = std::move(token);
    }
    // A pass already under way may have started the operation before the observer was in
    // place, and missed its finish: look at it once more.
    state_->noteChange(sequence);
}

void OperationQueue::addOperations(std::vector<std::shared_ptr<Operation>> operations,
                                   bool waitUntilFinished) {
    for (const auto& operation : operations)
        addOperation(operation);
    if (!waitUntilFinished)
        return;
    for (const auto& operation : operations)
        operation->waitUntilFinished();
}

void OperationQueue::addOperation(UniqueFunction<void()> block) {
    // Nobody else holds this operation, and it finishes within its start: every pass looks at an
    // operation it started once the start returns, so no observer need tell of its end.
    enqueue(std::make_shared<BlockOperation>(std::move(block)), false);
}

std::vector<std::shared_ptr<Operation>> OperationQueue::operations() const {
    veltra::MutexLock lock(state_->mutex);
    std::vector<std::shared_ptr<Operation>> result;
    result.reserve(state_->entries.size());
    for (const auto& [sequence, entry] : state_->entries)
        result.push_back(entry.operation);
    return result;
}

std::size_t OperationQueue::operationCount() const {
    veltra::MutexLock lock(state_->mutex);
    return state_->entries.size();
}

void OperationQueue::cancelAllOperations() {
    for (const auto& operation : operations())
        operation->cancel();
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
    veltra::MutexLock lock(state_->mutex);
    lock.wait(state_->emptied,
              [this]() REQUIRES(state_->mutex) { return state_->entries.empty(); });
}

int OperationQueue::maxConcurrentOperationCount() const {
    veltra::MutexLock lock(state_->mutex);
    return state_->maxConcurrent;
}

void OperationQueue::setMaxConcurrentOperationCount(int count) {
    veltra::precondition(count >= defaultMaxConcurrentOperationCount,
                         "The maximum number of concurrent operations must be -1 or more.");
    {
        veltra::MutexLock lock(state_->mutex);
        // The main queue runs one operation at a time, on the main thread, whatever is asked.
        if (state_->isMain)
            return;
        state_->maxConcurrent = count;
    }
    state_->requestPump();
}

bool OperationQueue::isSuspended() const {
    veltra::MutexLock lock(state_->mutex);
    return state_->suspended;
}

void OperationQueue::setSuspended(bool suspended) {
    {
        veltra::MutexLock lock(state_->mutex);
        if (state_->suspended == suspended)
            return;
        state_->suspended = suspended;
    }
    if (!suspended)
        state_->requestPump();
}

std::string OperationQueue::name() const {
    veltra::MutexLock lock(state_->mutex);
    return state_->name;
}

void OperationQueue::setName(std::string name) {
    veltra::MutexLock lock(state_->mutex);
    state_->name = std::move(name);
}

std::shared_ptr<DispatchQueue> OperationQueue::underlyingQueue() const {
    veltra::MutexLock lock(state_->mutex);
    return state_->underlying;
}

void OperationQueue::setUnderlyingQueue(std::shared_ptr<DispatchQueue> queue) {
    veltra::MutexLock lock(state_->mutex);
    veltra::precondition(!state_->isMain, "The main queue's underlying queue cannot be changed.");
    state_->underlying = std::move(queue);
}
