#pragma once
// The base of the widget layer's view models: an id, a state stream that always holds a value,
// a task scope on the main thread, and the application's lifecycle, dispatchers and Application
// from the Injector. A View's subscription collects the states only while the application is
// started (repeatOnStarted).

#include <atomic>
#include <functional>
#include <memory>

#include "Orvane/Application/Injection/Injector.h"
#include "Orvane/Engine/Lifecycle.h"
#include "Orvane/Engine/Widget/View.h"
#include "Orvane/Runtime/Event.h"
#include "Orvane/Runtime/Job.h"
#include "Orvane/Runtime/Scope.h"
#include "Orvane/Runtime/StateFlow.h"

namespace orvane::view {

// A subscription backed by the task that delivers the states. Cancelling it also stops
// deliveries already queued, so the callback is never called afterwards.
class SubscriberImpl final : public Subscriber {
  public:
    explicit SubscriberImpl(std::shared_ptr<Job> job,
                            std::shared_ptr<std::atomic<bool>> cancelled = nullptr)
        : job_(std::move(job)), cancelled_(std::move(cancelled)) {}
    void cancel() override {
        if (cancelled_)
            cancelled_->store(true);
        job_->cancel();
    }
    const std::shared_ptr<Job>& job() const { return job_; }

  private:
    std::shared_ptr<Job> job_;
    std::shared_ptr<std::atomic<bool>> cancelled_;
};

template <class S>
class ViewModelImpl : public virtual ViewModel,
                      public std::enable_shared_from_this<ViewModelImpl<S>> {
  public:
    using StatePtr = std::shared_ptr<const S>;

    ViewModelImpl(Injector& injector, IdRef id, StatePtr initial)
        : id_(std::move(id)),
          states_(std::move(initial)),
          lifecycle_(injector.inject<Lifecycle2>()),
          dispatchers_(injector.inject<DispatcherProvider>()),
          application_(injector.inject<Application>()) {}
    ~ViewModelImpl() override { scope_.dispose(); }

    IdRef id() const override { return id_; }
    ViewStatePtr currentState() const override { return states_.value(); }
    const StateFlow<StatePtr>& states() const { return states_; }
    Scope& scope() { return scope_; }
    std::shared_ptr<Lifecycle2> lifecycle() const { return lifecycle_.get(); }
    std::shared_ptr<DispatcherProvider> dispatchers() const { return dispatchers_.get(); }
    std::shared_ptr<Application> application() const { return application_.get(); }

    std::shared_ptr<Subscriber> onChanged(
        std::function<void(const ViewStatePtr&)> callback) override {
        auto cancelled = std::make_shared<std::atomic<bool>>(false);
        auto guarded = [cancelled, callback = std::move(callback)](const ViewStatePtr& state) {
            if (!cancelled->load())
                callback(state);
        };
        return std::make_shared<SubscriberImpl>(
            repeatWhileStarted(
                [weak = this->weak_from_this(), guarded] { return collect(weak, guarded); }),
            cancelled);
    }

    // Starts `block` in the view model's scope each time the application starts; the returned
    // job ends the repetition when cancelled.
    std::shared_ptr<Job> repeatWhileStarted(std::function<Task<void>()> block) {
        std::shared_ptr<DispatcherProvider> dispatchers = dispatchers_.get();
        ExecutorPtr main = dispatchers->mainImmediate();
        return scope_.launch(main,
                             repeatOnStarted(lifecycle_.get(), dispatchers, std::move(block)));
    }

    virtual void onError(const ErrorPtr&) {}

  protected:
    void setState(StatePtr state) { states_.setValue(std::move(state)); }

  private:
    static Task<void> collect(std::weak_ptr<ViewModelImpl> weak,
                              std::function<void(const ViewStatePtr&)> callback) {
        TaskContext context = co_await currentContext();
        Subscription subscription;
        if (auto self = weak.lock()) {
            subscription = self->states_.subscribe(
                [callback](const StatePtr& state) { callback(state); }, context.executor);
        }
        // Delivers until the run is cancelled.
        co_await std::make_shared<orvane::detail::Event>()->wait();
    }

    const IdRef id_;
    StateFlow<StatePtr> states_;
    Injected<Lifecycle2> lifecycle_;
    Injected<DispatcherProvider> dispatchers_;
    Injected<Application> application_;
    Scope scope_;
};

}  // namespace orvane::view
