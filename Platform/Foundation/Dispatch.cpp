/*
 * Runs closures in queue order on a shared pool or the main run loop, and builds delays, groups,
 * semaphores and timers on top. Work enters through enqueue, which wakes the main run loop for the
 * main queue and otherwise calls scheduleDrain to hand a serial drain or single concurrent items
 * to the pool. Both paths end in runItem, which sets the thread-local stack that isCurrent and the
 * deadlock checks read. Delays and time-outs go through TimerScheduler, so the installed clock
 * decides them. Blocks and handlers run with the internal mutexes released, so they may call back
 * into the object that runs them.
 */
#include "Platform/Foundation/Dispatch.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/TimerScheduler.h"

namespace {

// The queues whose work this thread is running, innermost last. A sync carries its caller's
// stack along, so the queues a sync waits from still count as current.
thread_local std::vector<const DispatchQueue*> currentQueues;

// Swaps in a whole new stack instead of pushing one entry, because a sync's item brings its
// caller's stack to a thread that has another. The old stack comes back on scope exit, also when
// the work throws.
class QueueStackScope {
  public:
    QueueStackScope(std::vector<const DispatchQueue*> stack) : saved_(std::move(currentQueues)) {
        currentQueues = std::move(stack);
    }
    ~QueueStackScope() { currentQueues = std::move(saved_); }

  private:
    std::vector<const DispatchQueue*> saved_;
};

// One pool of threads behind every queue but the main one. It grows whenever work waits and
// no thread is idle, so work that blocks on other work cannot starve the pool; idle threads
// leave after a while. The thread that went idle last is woken first: it is the likeliest to
// find its caches warm and its processor awake, and the others can leave.
class ThreadPool {
  public:
    static ThreadPool& shared() {
        static NoDestructor<ThreadPool> pool;  // never destroyed: threads outlive statics
        return *pool;
    }

    ThreadPool() {
        // Registered after whatever static was made before the pool, so set before it goes.
        std::atexit([] { processEnding.store(true, std::memory_order_relaxed); });
    }

    // The value is read when a thread begins an idle wait, under the same mutex.
    void setIdleLifetime(std::chrono::milliseconds lifetime) {
        veltra::MutexLock lock(mutex_);
        idleLifetime_ = lifetime;
    }

    void submit(UniqueFunction<void()> work) {
        std::shared_ptr<Worker> woken;  // kept alive until notified, outside the lock
        // Counted before the work is visible to any worker, so the count cannot fall below the
        // work that exists.
        inFlight_.fetch_add(1);
        {
            veltra::MutexLock lock(mutex_);
            tasks_.push_back(std::move(work));
            // A woken worker leaves idle_ here, not when it wakes, so the next submit picks
            // another one. With A and B idle, two quick submits wake B, then A; a third starts a
            // new thread, or at the limit of 512 leaves its work in tasks_ until a worker comes
            // back for it.
            if (!idle_.empty()) {
                woken = idle_.back();
                idle_.pop_back();
                woken->woken = true;
            } else if (threads_ < maxThreads) {
                ++threads_;
                std::thread([this] {
                    // A new thread takes its creator's name (the loading thread's, say), which
                    // would mislead profiles.
                    pthread_setname_np(pthread_self(), "Dispatch pool");
                    workerLoop();
                }).detach();
            }
        }
        // Outside the lock, so that the woken thread does not wait for it at once.
        if (woken)
            woken->wake.notify_one();
    }

    std::size_t inFlight() const { return inFlight_.load(); }

  private:
    static constexpr std::size_t maxThreads = 512;
    static inline std::atomic<bool> processEnding{false};

    // Each worker has its own condition variable so that submit can choose which one wakes. The
    // flag tells a real wake-up from a spurious one.
    struct Worker {
        std::condition_variable wake;
        bool woken = false;  // guarded by the pool's mutex
    };

    void workerLoop() {
        const auto self = std::make_shared<Worker>();
        veltra::MutexLock lock(mutex_);
        for (;;) {
            if (tasks_.empty()) {
                self->woken = false;
                idle_.push_back(self);
                while (!lock.waitFor(self->wake, idleLifetime_,
                                     [&]() REQUIRES(mutex_) { return self->woken; })) {
                    // Once exit() has begun an idle thread stays: one that left would run its
                    // thread-local destructors beside the statics' (which they may use), and
                    // the leak checker, which cannot stop a thread on its way out, would report
                    // what it still held.
                    if (processEnding.load(std::memory_order_relaxed))
                        continue;
                    // Still listed in idle_ at this point: submit removes a worker and sets its
                    // flag in one locked step, and the flag is not set. Leaving without the erase
                    // would let a later submit wake a thread that is gone.
                    std::erase(idle_, self);
                    --threads_;
                    return;
                }
                // Another thread may have taken the work meanwhile: then this one waits again.
                continue;
            }
            auto work = std::move(tasks_.front());
            tasks_.pop_front();
            lock.unlock();
            // Runs unlocked, so the work can itself submit more. An exception that escapes here
            // ends the process, as in any std::thread; waitFor therefore catches what a sync's
            // work throws.
            work();
            // Captures are destroyed before the count drops and before the mutex is taken again:
            // their destructors may submit work, and a count of zero has to mean that they are
            // gone.
            work = nullptr;
            inFlight_.fetch_sub(1);
            lock.lock();
        }
    }

    veltra::Mutex mutex_;
    std::deque<UniqueFunction<void()>> tasks_ GUARDED_BY(mutex_);
    std::vector<std::shared_ptr<Worker>> idle_ GUARDED_BY(mutex_);  // in the order they went idle
    std::size_t threads_ GUARDED_BY(mutex_) = 0;
    std::chrono::milliseconds idleLifetime_ GUARDED_BY(mutex_) = std::chrono::seconds(20);
    // Submitted and not yet ended, captures released.
    std::atomic<std::size_t> inFlight_{0};
};

}  // namespace

bool Thread::isMainThread() {
    // The cheap comparison comes first. The second test relies on Linux giving the initial thread
    // a thread id equal to the process id.
    if (::pthread_self() == veltra::main_thread_detail::handle.load(std::memory_order_relaxed))
        return true;
    // Asked on every hand-off; the answer never changes for a thread.
    thread_local const bool isMain = static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid();
    return isMain;
}

// MARK: - DispatchWorkItem

struct DispatchWorkItem::State {
    veltra::Mutex mutex;
    std::condition_variable changed;
    UniqueFunction<void()> block GUARDED_BY(mutex);
    bool cancelled GUARDED_BY(mutex) = false;
    bool done GUARDED_BY(mutex) = false;
};

DispatchWorkItem::DispatchWorkItem(UniqueFunction<void()> block)
    : state_(std::make_shared<State>()) {
    state_->block = std::move(block);
}

// The block is moved out under the lock and run without it, so it can cancel or query its own
// item. An item cancelled first is left alone. Only after the block returns is done set and wait()
// released.
void DispatchWorkItem::perform() {
    UniqueFunction<void()> block;
    {
        veltra::MutexLock lock(state_->mutex);
        if (state_->cancelled || state_->done || !state_->block)
            return;
        block = std::move(state_->block);
    }
    block();
    veltra::MutexLock lock(state_->mutex);
    state_->done = true;
    state_->changed.notify_all();
}

void DispatchWorkItem::cancel() {
    // Declared before the lock, so it is destroyed after the unlock: the captures' destructors may
    // then use this item without blocking on its mutex.
    UniqueFunction<void()> dropped;
    veltra::MutexLock lock(state_->mutex);
    // Set even when the block is running or has run. A running block is not interrupted, but
    // wait() returns at once and isCancelled() says true from then on.
    state_->cancelled = true;
    dropped = std::move(state_->block);
    state_->changed.notify_all();
}

bool DispatchWorkItem::isCancelled() const {
    veltra::MutexLock lock(state_->mutex);
    return state_->cancelled;
}

void DispatchWorkItem::wait() {
    veltra::MutexLock lock(state_->mutex);
    lock.wait(state_->changed,
              [&]() REQUIRES(state_->mutex) { return state_->done || state_->cancelled; });
}

// MARK: - DispatchQueue

struct DispatchQueue::Item {
    // Emptied by runItem as soon as the work has run.
    UniqueFunction<void()> work;
    bool barrier = false;
    // Filled only by waitFor, with the queues that the blocked caller is running; empty for async
    // work.
    std::vector<const DispatchQueue*> inheritedStack;
};

// Which fields matter depends on the queue: a serial one uses draining, a concurrent one running
// and barrierRunning, and the main queue only items, since the run loop drains it.
struct DispatchQueue::State {
    veltra::Mutex mutex;
    std::deque<Item> items GUARDED_BY(mutex);
    bool draining GUARDED_BY(mutex) = false;    // serial: a drain is scheduled or running
    std::size_t running GUARDED_BY(mutex) = 0;  // concurrent: items running
    bool barrierRunning GUARDED_BY(mutex) = false;
};

std::shared_ptr<DispatchQueue> DispatchQueue::main() {
    static NoDestructor<std::shared_ptr<DispatchQueue>> queue(
        std::make_shared<DispatchQueue>("com.apple.main-thread", Attributes::serial, true));
    return *queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::global(DispatchQoS qos) {
    // The labels stand in the order of DispatchQoS, because the enum value is the index. The level
    // picks a queue and its label only; the threads come from the same pool.
    static NoDestructor<std::vector<std::shared_ptr<DispatchQueue>>> queues([] {
        std::vector<std::shared_ptr<DispatchQueue>> all;
        for (const char* label : {"com.apple.root.background-qos", "com.apple.root.utility-qos",
                                  "com.apple.root.default-qos", "com.apple.root.user-initiated-qos",
                                  "com.apple.root.user-interactive-qos"}) {
            all.push_back(std::make_shared<DispatchQueue>(label, Attributes::concurrent, false));
        }
        return all;
    }());
    // Clamps first, then maps unspecified: its value 5 becomes 4, which would be the
    // user-interactive queue, and is replaced by 2, the default one.
    auto index = std::min<std::size_t>(static_cast<std::size_t>(qos), 4);
    if (qos == DispatchQoS::unspecified)
        index = static_cast<std::size_t>(DispatchQoS::defaultQoS);
    return (*queues)[index];
}

// The quality of service is accepted but not used.
std::shared_ptr<DispatchQueue> DispatchQueue::make(std::string label, Attributes attributes,
                                                   DispatchQoS) {
    return std::make_shared<DispatchQueue>(std::move(label), attributes, false);
}

// A queue has to be owned by a shared_ptr, as make() arranges: scheduleDrain and asyncAfter call
// shared_from_this() to keep it alive while work is pending.
DispatchQueue::DispatchQueue(std::string label, Attributes attributes, bool isMain)
    : label_(std::move(label)),
      attributes_(attributes),
      isMain_(isMain),
      state_(std::make_unique<State>()) {}

DispatchQueue::~DispatchQueue() = default;

DispatchQueue* DispatchQueue::current() {
    return currentQueues.empty() ? nullptr : const_cast<DispatchQueue*>(currentQueues.back());
}

bool DispatchQueue::isCurrent() const {
    return isCurrent(this);
}

bool DispatchQueue::isCurrent(const DispatchQueue* queue) {
    return std::find(currentQueues.begin(), currentQueues.end(), queue) != currentQueues.end();
}

// Tests the running work, not the thread: code on the main thread that was not started from a main
// queue item fails this check for the main queue.
void dispatchPreconditionOnQueue(const DispatchQueue& queue) {
    veltra::precondition(
        queue.isCurrent(),
        fmt::format("expected to run on the dispatch queue \"{}\"", queue.label()));
}

void DispatchQueue::async(UniqueFunction<void()> work) {
    enqueue(Item{std::move(work), false, {}});
}

// A cancelled item keeps its place in the queue; when its turn comes, perform() returns without
// running anything.
void DispatchQueue::async(std::shared_ptr<DispatchWorkItem> item) {
    async([item = std::move(item)] { item->perform(); });
}

// The flag matters only on a concurrent queue. A serial queue's drain does not look at it, as its
// items run one at a time anyway.
void DispatchQueue::asyncBarrier(UniqueFunction<void()> work) {
    enqueue(Item{std::move(work), true, {}});
}

void DispatchQueue::sync(UniqueFunction<void()> work) {
    waitFor(std::move(work), false);
}

void DispatchQueue::syncBarrier(UniqueFunction<void()> work) {
    waitFor(std::move(work), true);
}

void DispatchQueue::waitFor(UniqueFunction<void()> work, bool barrier) {
    // Work that needs the queue to itself can never start while the caller occupies that queue. A
    // plain sync onto a concurrent queue from its own work is let through, since it can run beside
    // its caller.
    bool exclusive = isSerial() || barrier;
    if (exclusive && isCurrent()) {
        veltra::preconditionFailure(fmt::format(
            "dispatch sync onto the queue \"{}\" from work running on it would deadlock", label_));
    }
    // Needed besides the check above: main thread code outside any queue item has an empty stack,
    // yet blocking it stops the only thread that drains this queue.
    if (isMain_ && Thread::isMainThread()) {
        veltra::preconditionFailure(
            "dispatch sync onto the main queue from the main thread would deadlock");
    }
    // Lives on this stack frame and is captured by reference, as is the work. That holds because
    // this function does not return before finished is set.
    struct Waiter {
        veltra::Mutex mutex;
        std::condition_variable done;
        bool finished GUARDED_BY(mutex) = false;
        std::exception_ptr exception GUARDED_BY(mutex);
    } waiter;
    // The caller's stack travels with the item, which exposes indirect cycles. Work on serial
    // queue A syncs onto B: the item runs with the stack A, B. If it then syncs onto A,
    // isCurrent() finds A and the process stops instead of hanging.
    enqueue(Item{[&] {
                     try {
                         work();
                     } catch (...) {
                         waiter.exception = std::current_exception();
                     }
                     veltra::MutexLock lock(waiter.mutex);
                     waiter.finished = true;
                     // Notified with the mutex held: once it is released the waiting thread may
                     // return and destroy the condition variable.
                     waiter.done.notify_one();
                 },
                 barrier, currentQueues});
    veltra::MutexLock lock(waiter.mutex);
    lock.wait(waiter.done, [&]() REQUIRES(waiter.mutex) { return waiter.finished; });
    // The work's exception surfaces in the thread that called sync, not in the one that ran it.
    if (waiter.exception)
        std::rethrow_exception(waiter.exception);
}

std::shared_ptr<DispatchWorkItem> DispatchQueue::asyncAfter(Clock::Duration delay,
                                                            UniqueFunction<void()> work) {
    return asyncAfter(Clock::deadlineAfter(delay), std::move(work));
}

std::shared_ptr<DispatchWorkItem> DispatchQueue::asyncAfter(Clock::TimePoint deadline,
                                                            UniqueFunction<void()> work) {
    auto item = std::make_shared<DispatchWorkItem>(std::move(work));
    asyncAfter(deadline, item);
    return item;
}

// The timer holds the queue and the item until the deadline, even when the item is cancelled
// earlier; cancel() itself already drops the block. The check here spares a useless hand-off, and
// perform() checks again because a cancel can still arrive while the item is queued.
void DispatchQueue::asyncAfter(Clock::TimePoint deadline, std::shared_ptr<DispatchWorkItem> item) {
    TimerScheduler::shared().schedule(
        deadline, [queue = shared_from_this(), item = std::move(item)]() mutable {
            if (!item->isCancelled())
                queue->async(std::move(item));
        });
}

// The lock ends before scheduleDrain, which takes the same mutex.
void DispatchQueue::enqueue(Item item) {
    {
        veltra::MutexLock lock(state_->mutex);
        state_->items.push_back(std::move(item));
    }
    if (isMain_) {
        RunLoop::main().wakeUp();
    } else {
        scheduleDrain();
    }
}

// Called after an enqueue and after each concurrent item ends, the two moments when something new
// may be able to start.
void DispatchQueue::scheduleDrain() {
    veltra::MutexLock lock(state_->mutex);
    if (isSerial()) {
        // At most one drain exists per serial queue, which is what keeps its items in order and
        // apart. A drain already scheduled or running will find the new item.
        if (state_->draining || state_->items.empty())
            return;
        state_->draining = true;
        lock.unlock();
        ThreadPool::shared().submit([self = shared_from_this()] { self->drain(); });
        return;
    }
    // Concurrent: start everything up to the next barrier; a barrier waits for the running
    // work to end and then runs alone.
    while (!state_->items.empty() && !state_->barrierRunning) {
        // With a, b, a barrier and c queued, a and b start and running is 2. The barrier stays at
        // the front until both have ended, then runs with barrierRunning set, which stops the
        // loop, so c starts only after it.
        if (state_->items.front().barrier) {
            if (state_->running > 0)
                return;
            state_->barrierRunning = true;
        } else {
            ++state_->running;
        }
        auto item = std::make_shared<Item>(std::move(state_->items.front()));
        state_->items.pop_front();
        ThreadPool::shared().submit([self = shared_from_this(), item] {
            self->runItem(*item);
            {
                // The counters change before scheduleDrain is called again; otherwise a barrier at
                // the front would still see running work and nothing would be left to start it.
                // The item's barrier flag is still valid, as runItem clears only the work and the
                // stack.
                veltra::MutexLock lock(self->state_->mutex);
                if (item->barrier) {
                    self->state_->barrierRunning = false;
                } else {
                    --self->state_->running;
                }
            }
            self->scheduleDrain();
        });
    }
}

void DispatchQueue::drain() {
    for (;;) {
        Item item;
        {
            veltra::MutexLock lock(state_->mutex);
            if (state_->items.empty()) {
                // Cleared in the same locked step that finds the queue empty. With a gap between
                // them, an item enqueued in the gap would see draining still set, schedule nothing
                // and stay there.
                state_->draining = false;
                return;
            }
            item = std::move(state_->items.front());
            state_->items.pop_front();
        }
        runItem(item);
    }
}

// Async work runs with just this queue on the stack; a sync's item adds this queue after its
// caller's.
void DispatchQueue::runItem(Item& item) {
    auto stack = std::move(item.inheritedStack);
    stack.push_back(this);
    QueueStackScope scope(std::move(stack));
    item.work();
    item.work = nullptr;  // release captures while still on this queue
}

// Delayed work is not counted until its timer hands it to a queue, and main queue items are not
// counted at all.
std::size_t DispatchQueue::workInFlight() {
    return ThreadPool::shared().inFlight();
}

void DispatchQueue::setPoolIdleLifetimeForTesting(std::chrono::milliseconds lifetime) {
    ThreadPool::shared().setIdleLifetime(lifetime);
}

bool DispatchQueue::drainMainQueue() {
    veltra::precondition(isMain_ && Thread::isMainThread(),
                         "the main queue is drained only on the main thread");
    std::size_t count;
    {
        veltra::MutexLock lock(state_->mutex);
        // The count is taken once, so items queued while these run wait for the next call, and an
        // item that queues itself again cannot hold the run loop here for ever.
        count = state_->items.size();
    }
    for (std::size_t i = 0; i < count; ++i) {
        Item item;
        {
            veltra::MutexLock lock(state_->mutex);
            // An item may drain this queue itself. With a count of 3, if the first item does so,
            // the other two are gone when control returns.
            if (state_->items.empty())
                break;
            item = std::move(state_->items.front());
            state_->items.pop_front();
        }
        runItem(item);
    }
    return count > 0;
}

// MARK: - Waiting with a deadline on the clock

namespace {

// Waits until `ready()` or until the clock passes `deadline`; the time-out is a timer, so a
// virtual clock decides it. `State` has `mutex` and `changed`. Unchecked: the analysis cannot
// follow a caller's lock given up and taken again through a reference.
template <class State, class Ready>
bool waitUntilDeadline(const std::shared_ptr<State>& state, veltra::MutexLock& lock,
                       Clock::TimePoint deadline, Ready ready) NO_THREAD_SAFETY_ANALYSIS {
    // Readiness is tested before the clock, so a wait whose deadline has already passed still
    // succeeds when the condition holds, and otherwise returns without scheduling a timer.
    if (ready())
        return true;
    if (Clock::current()->now() >= deadline)
        return false;
    // Shared with the timer's callback, as is the state, so both stay valid if the callback runs
    // after this function has returned.
    auto expired = std::make_shared<bool>(false);
    auto token = TimerScheduler::shared().schedule(deadline, [state, expired] {
        veltra::MutexLock guard(state->mutex);
        *expired = true;
        state->changed.notify_all();
    });
    lock.wait(state->changed, [&]() NO_THREAD_SAFETY_ANALYSIS { return ready() || *expired; });
    // Asked again because either cause may have ended the wait. When the condition holds and the
    // timer has also fired, the result is success.
    bool ok = [&]() NO_THREAD_SAFETY_ANALYSIS { return ready(); }();
    // The timer's callback takes this mutex, so it is not held while calling into the scheduler.
    // The caller expects it locked on return.
    lock.unlock();
    TimerScheduler::shared().cancel(token);
    lock.lock();
    return ok;
}

}  // namespace

// MARK: - DispatchGroup

struct DispatchGroup::State {
    veltra::Mutex mutex;
    std::condition_variable changed;
    long count GUARDED_BY(mutex) = 0;
    // Kept only while count is above zero; the leave() that brings it to zero takes them all.
    std::vector<std::pair<std::shared_ptr<DispatchQueue>, UniqueFunction<void()>>> notifications
        GUARDED_BY(mutex);
};

DispatchGroup::DispatchGroup() : state_(std::make_shared<State>()) {}

void DispatchGroup::enter() {
    veltra::MutexLock lock(state_->mutex);
    ++state_->count;
}

void DispatchGroup::leave() {
    // Filled under the lock and queued after it, so no queue is entered with the group's mutex
    // held. With two enters, the first leave returns early and the second releases the waiters and
    // the notifications.
    decltype(state_->notifications) ready;
    {
        veltra::MutexLock lock(state_->mutex);
        veltra::precondition(state_->count > 0, "DispatchGroup.leave() without a matching enter()");
        if (--state_->count > 0)
            return;
        ready = std::move(state_->notifications);
        // A vector that was moved from by assignment has unspecified contents. Clearing it lets
        // the group be entered and used again.
        state_->notifications.clear();
        state_->changed.notify_all();
    }
    for (auto& [queue, work] : ready)
        queue->async(std::move(work));
}

void DispatchGroup::async(DispatchQueue& queue, UniqueFunction<void()> work) {
    // Entered on the calling thread, before the work is queued: a wait() or notify() right after
    // this call must already see the group as busy.
    enter();
    queue.async([self = shared_from_this(), work = std::move(work)]() mutable {
        work();
        // The captures of the work are still alive here; they go when the queue releases the whole
        // closure, which can be after waiters have moved on.
        self->leave();
    });
}

void DispatchGroup::notify(std::shared_ptr<DispatchQueue> queue, UniqueFunction<void()> work) {
    {
        veltra::MutexLock lock(state_->mutex);
        if (state_->count > 0) {
            state_->notifications.emplace_back(std::move(queue), std::move(work));
            return;
        }
    }
    // Reached only when the group is empty. A group that was never entered counts as empty, so the
    // work is queued straight away.
    queue->async(std::move(work));
}

void DispatchGroup::wait() {
    veltra::MutexLock lock(state_->mutex);
    lock.wait(state_->changed, [&]() REQUIRES(state_->mutex) { return state_->count == 0; });
}

DispatchTimeoutResult DispatchGroup::wait(Clock::TimePoint deadline) {
    veltra::MutexLock lock(state_->mutex);
    bool ok = waitUntilDeadline(state_, lock, deadline,
                                [&]() REQUIRES(state_->mutex) { return state_->count == 0; });
    return ok ? DispatchTimeoutResult::success : DispatchTimeoutResult::timedOut;
}

// MARK: - DispatchSemaphore

struct DispatchSemaphore::State {
    veltra::Mutex mutex;
    std::condition_variable changed;
    long value GUARDED_BY(mutex) = 0;
    // Threads that have entered a wait and have neither taken a unit nor timed out.
    long waiters GUARDED_BY(mutex) = 0;
};

DispatchSemaphore::DispatchSemaphore(long value) : state_(std::make_shared<State>()) {
    veltra::precondition(value >= 0, "DispatchSemaphore made with a negative value");
    state_->value = value;
}

bool DispatchSemaphore::signal() {
    veltra::MutexLock lock(state_->mutex);
    ++state_->value;
    state_->changed.notify_one();
    return state_->waiters > 0;
}

// Each wait takes one unit. Starting from 2, two waits pass and leave 0, and a third blocks until
// a signal() adds one.
void DispatchSemaphore::wait() {
    veltra::MutexLock lock(state_->mutex);
    ++state_->waiters;
    lock.wait(state_->changed, [&]() REQUIRES(state_->mutex) { return state_->value > 0; });
    --state_->waiters;
    --state_->value;
}

DispatchTimeoutResult DispatchSemaphore::wait(Clock::TimePoint deadline) {
    veltra::MutexLock lock(state_->mutex);
    ++state_->waiters;
    bool ok = waitUntilDeadline(state_, lock, deadline,
                                [&]() REQUIRES(state_->mutex) { return state_->value > 0; });
    --state_->waiters;
    if (!ok)
        return DispatchTimeoutResult::timedOut;
    --state_->value;
    return DispatchTimeoutResult::success;
}

// MARK: - DispatchSourceTimer

struct DispatchSourceTimer::State {
    veltra::Mutex mutex;
    // Set when the timer is made, read-only after: not guarded.
    std::shared_ptr<DispatchQueue> queue;
    std::optional<Clock::TimePoint> deadline GUARDED_BY(mutex);
    std::optional<Clock::Duration> interval GUARDED_BY(mutex);
    std::function<void()> handler GUARDED_BY(mutex);
    UniqueFunction<void()> cancelHandler GUARDED_BY(mutex);
    // Starts at 1, so schedule() and the handlers can be set before the first resume() brings it
    // to 0 and arms the timer.
    int suspendCount GUARDED_BY(mutex) = 1;
    bool cancelled GUARDED_BY(mutex) = false;
    // Present while a timer is scheduled; suspend, cancel and arm take it out before they cancel
    // it.
    std::optional<TimerScheduler::Token> token GUARDED_BY(mutex);
};

std::shared_ptr<DispatchSourceTimer> DispatchSourceTimer::make(
    std::shared_ptr<DispatchQueue> queue) {
    return std::make_shared<DispatchSourceTimer>(std::move(queue));
}

DispatchSourceTimer::DispatchSourceTimer(std::shared_ptr<DispatchQueue> queue)
    : state_(std::make_unique<State>()) {
    state_->queue = std::move(queue);
}

// Drops the pending timer only. A cancel handler that was set is not queued from here; that takes
// cancel().
DispatchSourceTimer::~DispatchSourceTimer() {
    if (state_->token)
        TimerScheduler::shared().cancel(*state_->token);
}

void DispatchSourceTimer::schedule(Clock::TimePoint deadline,
                                   std::optional<Clock::Duration> repeating) {
    veltra::MutexLock lock(state_->mutex);
    if (state_->cancelled)
        return;
    state_->deadline = deadline;
    // A zero or negative interval makes a one-shot timer. Otherwise fire() would move the deadline
    // by nothing or backwards and arm again at once, without end.
    state_->interval = repeating && repeating->count() > 0 ? repeating : std::nullopt;
    if (state_->suspendCount == 0) {
        // arm() takes the mutex itself, and replaces a timer that is already scheduled.
        lock.unlock();
        arm();
    }
}

void DispatchSourceTimer::setEventHandler(std::function<void()> handler) {
    veltra::MutexLock lock(state_->mutex);
    state_->handler = std::move(handler);
}

void DispatchSourceTimer::setCancelHandler(UniqueFunction<void()> handler) {
    veltra::MutexLock lock(state_->mutex);
    state_->cancelHandler = std::move(handler);
}

void DispatchSourceTimer::resume() {
    {
        veltra::MutexLock lock(state_->mutex);
        veltra::precondition(state_->suspendCount > 0,
                             "DispatchSourceTimer resumed more often than suspended");
        if (--state_->suspendCount > 0 || state_->cancelled)
            return;
    }
    // Uses the stored deadline, unchanged by the suspension. Without one, as after a one-shot has
    // fired, arm() does nothing.
    arm();
}

void DispatchSourceTimer::suspend() {
    std::optional<TimerScheduler::Token> token;
    {
        veltra::MutexLock lock(state_->mutex);
        // Only the step from 0 to 1 takes the timer down; deeper suspensions just count. A handler
        // block that fire() has already queued still runs, since it looks at cancelled alone.
        if (state_->suspendCount++ > 0)
            return;
        token = std::exchange(state_->token, std::nullopt);
    }
    if (token)
        TimerScheduler::shared().cancel(*token);
}

void DispatchSourceTimer::cancel() {
    std::optional<TimerScheduler::Token> token;
    UniqueFunction<void()> cancelHandler;
    {
        veltra::MutexLock lock(state_->mutex);
        if (state_->cancelled)
            return;
        state_->cancelled = true;
        token = std::exchange(state_->token, std::nullopt);
        // Taken out under the lock by the first cancel(), so the handler is queued at most once.
        // On a serial queue it runs after handler blocks already queued there.
        cancelHandler = std::move(state_->cancelHandler);
    }
    if (token)
        TimerScheduler::shared().cancel(*token);
    if (cancelHandler)
        state_->queue->async(std::move(cancelHandler));
}

bool DispatchSourceTimer::isCancelled() const {
    veltra::MutexLock lock(state_->mutex);
    return state_->cancelled;
}

void DispatchSourceTimer::arm() {
    std::optional<TimerScheduler::Token> old;
    veltra::MutexLock lock(state_->mutex);
    if (state_->cancelled || state_->suspendCount > 0 || !state_->deadline)
        return;
    old = std::exchange(state_->token, std::nullopt);
    if (old)
        TimerScheduler::shared().cancel(*old);
    // Weak, so that a scheduled timer does not keep its owner alive; if the owner is gone at the
    // deadline, nothing happens.
    std::weak_ptr<DispatchSourceTimer> weak = weak_from_this();
    state_->token = TimerScheduler::shared().schedule(*state_->deadline, [weak] {
        if (auto self = weak.lock())
            self->fire();
    });
}

void DispatchSourceTimer::fire() {
    {
        veltra::MutexLock lock(state_->mutex);
        state_->token.reset();
        // When suspended, the deadline is kept, so the next resume() arms it again and the event
        // is not lost.
        if (state_->cancelled || state_->suspendCount > 0)
            return;
        std::weak_ptr<DispatchSourceTimer> weak = weak_from_this();
        // The block looks up the timer, the cancelled flag and the handler when it runs, not now:
        // destroying or cancelling the timer in between suppresses the call, and a replaced
        // handler takes effect.
        state_->queue->async([weak] {
            auto self = weak.lock();
            if (!self)
                return;
            std::function<void()> handler;
            {
                veltra::MutexLock lock(self->state_->mutex);
                if (self->state_->cancelled)
                    return;
                // Copied so that it can be called unlocked: the handler may reschedule, cancel or
                // replace itself on its own timer.
                handler = self->state_->handler;
            }
            if (handler)
                handler();
        });
        // A one-shot forgets its deadline, so a later resume() cannot fire it again. A repeating
        // timer counts from the old deadline, not from the present time, so delays do not add up:
        // a deadline of 10 s with an interval of 3 s gives 13 s, then 16 s, even if the first
        // firing came late.
        if (!state_->interval) {
            state_->deadline.reset();
            return;
        }
        *state_->deadline += *state_->interval;
    }
    arm();
}
