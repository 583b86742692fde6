#include "Orvane/Runtime/Executor.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"

namespace orvane {

void Executor::dispatch(UniqueFunction<void()> work) {
    if (dispatchNeeded()) {
        post(std::move(work));
    } else {
        work();
    }
}

namespace {

class QueueExecutor final : public Executor {
  public:
    explicit QueueExecutor(std::shared_ptr<DispatchQueue> queue) : queue_(std::move(queue)) {}

    void post(UniqueFunction<void()> work) override { queue_->async(std::move(work)); }
    bool isCurrent() const override { return queue_->isCurrent(); }
    const std::string& name() const override { return queue_->label(); }

  private:
    std::shared_ptr<DispatchQueue> queue_;
};

// Runs at most `width` items at once, in the order posted, on the shared thread pool: work that
// computes gains nothing from more threads than cores.
class BoundedExecutor final : public Executor,
                              public std::enable_shared_from_this<BoundedExecutor> {
  public:
    BoundedExecutor(std::string name, std::size_t width)
        : name_(std::move(name)), width_(std::max<std::size_t>(width, 1)) {}

    void post(UniqueFunction<void()> work) override {
        {
            veltra::MutexLock lock(mutex_);
            pending_.push_back(std::move(work));
            if (runners_ == width_)
                return;
            ++runners_;
        }
        DispatchQueue::global()->async([self = shared_from_this()] { self->run(); });
    }
    bool isCurrent() const override { return current == this; }
    const std::string& name() const override { return name_; }

  private:
    // One of at most `width_` runners: takes work until none is left.
    void run() {
        const Executor* outer = std::exchange(current, this);
        for (;;) {
            UniqueFunction<void()> work;
            {
                veltra::MutexLock lock(mutex_);
                if (pending_.empty()) {
                    --runners_;
                    break;
                }
                work = std::move(pending_.front());
                pending_.pop_front();
            }
            work();
        }
        current = outer;
    }

    static thread_local const Executor* current;

    const std::string name_;
    const std::size_t width_;
    veltra::Mutex mutex_;
    std::deque<UniqueFunction<void()>> pending_ GUARDED_BY(mutex_);
    std::size_t runners_ GUARDED_BY(mutex_) = 0;
};

thread_local const Executor* BoundedExecutor::current = nullptr;

// The main queue is the one drained on the main thread, also from within a sync onto it.
class MainExecutor final : public Executor {
  public:
    explicit MainExecutor(bool immediate)
        : immediate_(immediate), name_(immediate ? "main.immediate" : "main") {}

    void post(UniqueFunction<void()> work) override {
        DispatchQueue::main()->async(std::move(work));
    }
    bool isCurrent() const override { return Thread::isMainThread(); }
    bool dispatchNeeded() const override { return !(immediate_ && Thread::isMainThread()); }
    const std::string& name() const override { return name_; }

  private:
    bool immediate_;
    std::string name_;
};

class UnconfinedExecutor final : public Executor {
  public:
    void post(UniqueFunction<void()> work) override { work(); }
    bool isCurrent() const override { return true; }
    bool dispatchNeeded() const override { return false; }
    const std::string& name() const override { return name_; }

  private:
    std::string name_ = "unconfined";
};

// The shared pool does not order work by priority, so executors ask for none.
ExecutorPtr makeQueueExecutor(const char* label, DispatchQueue::Attributes attributes) {
    return std::make_shared<QueueExecutor>(DispatchQueue::make(label, attributes));
}

}  // namespace

// Each executor is never destroyed: work on other threads still hops between them while the
// process exits.
ExecutorPtr mainExecutor() {
    static const NoDestructor<ExecutorPtr> executor(std::make_shared<MainExecutor>(false));
    return *executor;
}

ExecutorPtr mainImmediateExecutor() {
    static const NoDestructor<ExecutorPtr> executor(std::make_shared<MainExecutor>(true));
    return *executor;
}

ExecutorPtr handlerExecutor() {
    static const NoDestructor<ExecutorPtr> executor(
        makeQueueExecutor("orvane.handler", DispatchQueue::Attributes::serial));
    return *executor;
}

std::size_t computationWidth() {
    return std::max(1u, std::thread::hardware_concurrency());
}

ExecutorPtr computationExecutor() {
    static const NoDestructor<ExecutorPtr> executor(
        std::make_shared<BoundedExecutor>("orvane.computation", computationWidth()));
    return *executor;
}

ExecutorPtr backgroundExecutor() {
    // Unbounded: its work may block on input, output or other work.
    static const NoDestructor<ExecutorPtr> executor(
        makeQueueExecutor("orvane.background", DispatchQueue::Attributes::concurrent));
    return *executor;
}

ExecutorPtr io() {
    return backgroundExecutor();
}

ExecutorPtr unconfinedExecutor() {
    static const NoDestructor<ExecutorPtr> executor(std::make_shared<UnconfinedExecutor>());
    return *executor;
}

}  // namespace orvane
