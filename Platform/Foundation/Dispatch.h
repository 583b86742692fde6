#pragma once
// Dispatch queues, work items, groups, semaphores and timer sources. The main queue is drained
// by the main run loop on the process's initial thread; every other queue runs on one shared,
// growing pool of threads.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/UniqueFunction.h"

enum class DispatchQoS {
    background,
    utility,
    defaultQoS,
    userInitiated,
    userInteractive,
    unspecified
};
enum class DispatchTimeoutResult { success, timedOut };

namespace Thread {
// The main thread is the process's initial thread: the one that runs the main run loop.
bool isMainThread();
}  // namespace Thread

// A block that can be cancelled before it runs.
class DispatchWorkItem {
  public:
    explicit DispatchWorkItem(UniqueFunction<void()> block);

    // Runs the block unless cancelled; a block runs at most once.
    void perform();
    void cancel();
    bool isCancelled() const;
    // Blocks until the block ran or the item was cancelled.
    void wait();

  private:
    struct State;
    std::shared_ptr<State> state_;
};

class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
  public:
    enum class Attributes { serial, concurrent };

    static std::shared_ptr<DispatchQueue> main();
    static std::shared_ptr<DispatchQueue> global(DispatchQoS qos = DispatchQoS::defaultQoS);
    static std::shared_ptr<DispatchQueue> make(std::string label,
                                               Attributes attributes = Attributes::serial,
                                               DispatchQoS qos = DispatchQoS::unspecified);

    // The innermost queue whose work the calling thread is running, or null.
    static DispatchQueue* current();

    const std::string& label() const { return label_; }
    bool isSerial() const { return attributes_ == Attributes::serial; }
    // True when the calling thread is running work of this queue, also through a sync from it.
    bool isCurrent() const;
    // The same for the queue at an address that may be gone: the address is compared, never read.
    static bool isCurrent(const DispatchQueue* queue);

    void async(UniqueFunction<void()> work);
    void async(std::shared_ptr<DispatchWorkItem> item);
    // On a concurrent queue, waits for the work before it and holds back the work after it.
    void asyncBarrier(UniqueFunction<void()> work);

    // Runs the work on this queue and waits for it. A sync onto a serial queue that the calling
    // thread is already running stops the process instead of hanging.
    void sync(UniqueFunction<void()> work);
    void syncBarrier(UniqueFunction<void()> work);
    template <class F>
    requires(!std::is_void_v<std::invoke_result_t<F&>>) std::invoke_result_t<F&> sync(F&& f) {
        std::optional<std::invoke_result_t<F&>> out;
        sync(UniqueFunction<void()>([&] { out.emplace(f()); }));
        return std::move(*out);
    }

    // Cancellable: cancel the returned item and the work never runs.
    std::shared_ptr<DispatchWorkItem> asyncAfter(Clock::Duration delay,
                                                 UniqueFunction<void()> work);
    std::shared_ptr<DispatchWorkItem> asyncAfter(Clock::TimePoint deadline,
                                                 UniqueFunction<void()> work);
    void asyncAfter(Clock::TimePoint deadline, std::shared_ptr<DispatchWorkItem> item);

    // For the main run loop: runs every item queued on the main queue right now; true when any ran.
    bool drainMainQueue();
    // How much work every queue but the main one holds, queued or running: the drain of a serial
    // queue counts once. A test waits for none before checking that something did not happen.
    static std::size_t workInFlight();
    // How long an idle thread of the pool waits for work before it leaves (20 s); for tests.
    static void setPoolIdleLifetimeForTesting(std::chrono::milliseconds lifetime);

    DispatchQueue(std::string label, Attributes attributes, bool isMain);
    ~DispatchQueue();
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

  private:
    struct Item;
    struct State;
    void enqueue(Item item);
    void scheduleDrain();
    void drain();
    void runItem(Item& item);
    void waitFor(UniqueFunction<void()> work, bool barrier);

    std::string label_;
    Attributes attributes_;
    bool isMain_;
    std::unique_ptr<State> state_;
};

// Stops the process unless the calling thread runs work of the queue.
void dispatchPreconditionOnQueue(const DispatchQueue& queue);

class DispatchGroup : public std::enable_shared_from_this<DispatchGroup> {
  public:
    DispatchGroup();
    void enter();
    void leave();
    void async(DispatchQueue& queue, UniqueFunction<void()> work);
    // Runs `work` on `queue` once the group is empty (at once when it already is).
    void notify(std::shared_ptr<DispatchQueue> queue, UniqueFunction<void()> work);
    void wait();
    DispatchTimeoutResult wait(Clock::TimePoint deadline);

  private:
    struct State;
    std::shared_ptr<State> state_;
};

class DispatchSemaphore {
  public:
    explicit DispatchSemaphore(long value = 0);
    // Returns true when a waiter was woken.
    bool signal();
    void wait();
    DispatchTimeoutResult wait(Clock::TimePoint deadline);

  private:
    struct State;
    std::shared_ptr<State> state_;
};

// A timer that runs its handler on a queue at a deadline, then every interval when repeating.
// It starts suspended; resume() arms it.
class DispatchSourceTimer : public std::enable_shared_from_this<DispatchSourceTimer> {
  public:
    static std::shared_ptr<DispatchSourceTimer> make(std::shared_ptr<DispatchQueue> queue);

    void schedule(Clock::TimePoint deadline,
                  std::optional<Clock::Duration> repeating = std::nullopt);
    void setEventHandler(std::function<void()> handler);
    void setCancelHandler(UniqueFunction<void()> handler);
    void resume();
    void suspend();
    void cancel();
    bool isCancelled() const;

    explicit DispatchSourceTimer(std::shared_ptr<DispatchQueue> queue);
    ~DispatchSourceTimer();

  private:
    void arm();
    void fire();
    struct State;
    std::unique_ptr<State> state_;
};
