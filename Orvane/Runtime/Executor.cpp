#include "Orvane/Runtime/Executor.h"

#include <utility>

#include "Platform/Foundation/Dispatch.h"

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

ExecutorPtr makeQueueExecutor(const char* label, DispatchQueue::Attributes attributes,
                              DispatchQoS qos) {
    return std::make_shared<QueueExecutor>(DispatchQueue::make(label, attributes, qos));
}

}  // namespace

ExecutorPtr mainExecutor() {
    static const ExecutorPtr executor = std::make_shared<MainExecutor>(false);
    return executor;
}

ExecutorPtr mainImmediateExecutor() {
    static const ExecutorPtr executor = std::make_shared<MainExecutor>(true);
    return executor;
}

ExecutorPtr handlerExecutor() {
    static const ExecutorPtr executor = makeQueueExecutor(
        "orvane.handler", DispatchQueue::Attributes::serial, DispatchQoS::userInitiated);
    return executor;
}

ExecutorPtr computationExecutor() {
    static const ExecutorPtr executor = makeQueueExecutor(
        "orvane.computation", DispatchQueue::Attributes::concurrent, DispatchQoS::userInitiated);
    return executor;
}

ExecutorPtr backgroundExecutor() {
    static const ExecutorPtr executor = makeQueueExecutor(
        "orvane.background", DispatchQueue::Attributes::concurrent, DispatchQoS::utility);
    return executor;
}

ExecutorPtr io() {
    return backgroundExecutor();
}

ExecutorPtr unconfinedExecutor() {
    static const ExecutorPtr executor = std::make_shared<UnconfinedExecutor>();
    return executor;
}

}  // namespace orvane
