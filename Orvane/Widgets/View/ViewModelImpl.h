#pragma once
// The base of the widget layer's view models: an id, a state stream that always holds a value and
// publishes a record only when it differs from the current one, a task scope whose jobs start on
// the main thread (at once when already there) and whose failures reach onError, and the
// application, dispatchers, lifecycle and use cases from the Injector. A View's subscription
// collects the states only while the application is started (repeatOnStarted).

#include <atomic>
#include <functional>
#include <memory>

#include "Orvane/Application/Injection/Injector.h"
#include "Orvane/Application/Injection/LazyMember.h"
#include "Orvane/Engine/Lifecycle.h"
#include "Orvane/Runtime/Event.h"
#include "Orvane/Runtime/Job.h"
#include "Orvane/Runtime/Scope.h"
#include "Orvane/Runtime/StateFlow.h"
#include "Orvane/Widgets/View/View.h"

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

// A state held by value: two are equal when they are the same record or equal records.
template <class S>
struct HeldState {
    std::shared_ptr<const S> state;
    friend bool operator==(const HeldState& a, const HeldState& b) {
        return a.state == b.state || (a.state && b.state && a.state->equals(*b.state));
    }
    // For the stream's hint of its current record.
    friend const void* readAheadAddress(const HeldState& held) { return held.state.get(); }
};

namespace detail {
// Runs a view model's subscription: delivers states until cancelled; a callback's failure ends it
// with that failure.
using FailureCallback = std::function<void(std::exception_ptr)>;
Task<void> collectStates(std::function<Subscription(ExecutorPtr, FailureCallback)> subscribe);
}  // namespace detail

template <class S>
class ViewModelImpl : public virtual ViewModel,
                      public std::enable_shared_from_this<ViewModelImpl<S>> {
  public:
    using StatePtr = std::shared_ptr<const S>;
    using Held = HeldState<S>;

    ViewModelImpl(Injector& injector, IdRef id, StatePtr initial)
        : id_(std::move(id)),
          states_(Held{std::move(initial)}),
          lifecycle_(injector.inject<Lifecycle2>()),
          application_(injector.inject<Application>()),
          dispatchers_(injector.inject<DispatcherProvider>()),
          useCases_(injector.inject<UseCases>()) {}
    ~ViewModelImpl() override { scope_.dispose(); }

    IdRef id() const override { return id_; }
    bool hasId(const IdRef& other) const override { return id_ == other; }
    ViewStatePtr currentState() const override { return states_.value().state; }
    // The record alone is copied under the stream's lock, as lists read many.
    StatePtr state() const {
        return states_.readValue([](const Held& held) { return held.state; });
    }
    const StateFlow<Held>& states() const { return states_; }

    Scope& scope() final { return scope_; }
    std::shared_ptr<Application> application() const final { return application_.get(); }
    std::shared_ptr<DispatcherProvider> dispatchers() const final { return resolvedDispatchers(); }
    std::shared_ptr<Lifecycle2> lifecycle() const final { return lifecycle_.get(); }
    std::shared_ptr<UseCases> useCases() const final { return useCases_.get(); }

    std::shared_ptr<Subscriber> onChanged(std::function<void(const ViewStatePtr&)> callback) final {
        auto cancelled = std::make_shared<std::atomic<bool>>(false);
        // A stop cancels the collection only when its run next resumes: a state delivered in
        // between is dropped here, and the restarted collection delivers the current one.
        std::weak_ptr<const Lifecycle2> lifecycle = lifecycle_.get();
        auto guarded = [cancelled, lifecycle,
                        callback = std::move(callback)](const ViewStatePtr& state) {
            auto current = lifecycle.lock();
            if (!cancelled->load() && current &&
                current->currentState() == Lifecycle2::State::STARTED)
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
        return launch(repeatOnStarted(lifecycle_.get(), resolvedDispatchers(), std::move(block)));
    }

    // Starts `task` in the scope on the main thread (inline when already there). A failure other
    // than a cancellation goes to onError; in a destroyed view model the task never runs.
    std::shared_ptr<Job> launch(Task<void> task) {
        return scope_.launch(resolvedDispatchers()->mainImmediate(), std::move(task),
                             failureHandler());
    }
    // As launch, for work nobody cancels on its own (an intent's handlers): on the main thread a
    // task that ends without suspending costs no job.
    void spawn(Task<void> task) {
        scope_.spawn(resolvedDispatchers()->mainImmediate(), std::move(task), failureHandler());
    }
    // Whether spawn would start a task inline now: on the main thread of a live view model.
    bool spawnsInline() const {
        const ExecutorPtr& executor = resolvedDispatchers()->mainImmediate();
        return !(executor && executor->dispatchNeeded()) && !scope_.stopToken().stop_requested();
    }
    // A failure of work run at once instead of spawned, reported as the task's would be.
    void reportFailure(const std::exception_ptr& error) {
        if (error && !isCancellation(error))
            onError(capture(error));
    }

    // Cancels every job of the scope, subscriptions included.
    void onDestroy() override { scope_.dispose(); }
    bool isDestroyed() const { return scope_.isDisposed(); }

  protected:
    // True when the state changed.
    bool setState(StatePtr state) { return states_.setValue(Held{std::move(state)}); }
    // dispatchers() without a copy. The provider's cell is filled once and never replaced, so
    // the first read serves for good: an intent no longer pays the cell's atomic load.
    const std::shared_ptr<DispatcherProvider>& resolvedDispatchers() const {
        return resolvedDispatchers_.get();
    }

  private:
    Scope::ErrorHandler failureHandler() {
        return [weak = this->weak_from_this()](std::exception_ptr error) {
            if (auto self = weak.lock())
                self->onError(capture(error));
        };
    }

    static Task<void> collect(std::weak_ptr<ViewModelImpl> weak,
                              std::function<void(const ViewStatePtr&)> callback) {
        return detail::collectStates(
            [weak, callback](ExecutorPtr executor, detail::FailureCallback failed) {
                auto self = weak.lock();
                if (!self)
                    return Subscription();
                Observer<Held> observer;
                observer.onNext = [callback](const Held& held) { callback(held.state); };
                observer.onError = std::move(failed);
                return self->states_.subscribe(std::move(observer), std::move(executor));
            });
    }

    const IdRef id_;
    StateFlow<Held> states_;
    Injected<Lifecycle2> lifecycle_;
    Injected<Application> application_;
    Injected<DispatcherProvider> dispatchers_;
    LazyMember<DispatcherProvider> resolvedDispatchers_{[this] { return dispatchers_.get(); }};
    Injected<UseCases> useCases_;
    Scope scope_;
};

}  // namespace orvane::view
