#pragma once
// The state store of one screen: it takes the screen's tasks and the common tasks from any thread,
// drops a repeat of the request directly before it within one 50 ms window, and hands each
// request to the screen kind's handler on the one handler thread of the process. Handlers answer
// with new immutable states and one-shot effects. A failure goes to the error handler with a
// retry of the request; a failure of the error handler itself is logged and reported, and the
// screen goes on handling its tasks.

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "Orvane/Engine/ApplicationTasks.h"
#include "Orvane/Engine/DuplicateWindow.h"
#include "Orvane/Engine/ScreenState.h"
#include "Orvane/Engine/ScreenTasks.h"
#include "Orvane/Engine/ViewId.h"
#include "Orvane/Host/Logger.h"
#include "Orvane/Runtime/BehaviorSubject.h"
#include "Orvane/Runtime/Executor.h"
#include "Orvane/Runtime/Scope.h"
#include "Orvane/Runtime/Subject.h"
#include "Orvane/Runtime/UncaughtErrors.h"

namespace orvane {

// A screen's own task or a common task, as handed to the handler. Equal when of the same kind
// with equal tasks.
template <class T>
class HandlerRequest {
  public:
    struct Common {
        CommonTask task;
        bool operator==(const Common&) const = default;
    };
    struct Designated {
        T task;
        bool operator==(const Designated&) const = default;
    };

    HandlerRequest(Common common) : kind_(std::move(common)) {}
    HandlerRequest(Designated designated) : kind_(std::move(designated)) {}

    const CommonTask* common() const {
        const auto* c = std::get_if<Common>(&kind_);
        return c ? &c->task : nullptr;
    }
    const T* designated() const {
        const auto* d = std::get_if<Designated>(&kind_);
        return d ? &d->task : nullptr;
    }
    // "Common(task=...)" or "Designated(task=...)"; a task's text form is its toString().
    std::string text() const {
        using orvane::toString;
        if (const CommonTask* task = common())
            return "Common(task=" + toString(*task) + ")";
        return "Designated(task=" + toString(*designated()) + ")";
    }

    bool operator==(const HandlerRequest&) const = default;

  private:
    std::variant<Common, Designated> kind_;
};

// Turns a failure into what the screen shows.
template <class S>
class ErrorHandler {
  public:
    virtual ~ErrorHandler() = default;
    virtual void handle(const S& state, const ErrorPtr& error,
                        const std::shared_ptr<Clickable>& retry) = 0;
};

class ScreenContext;

// What every handler may use of an engine, whatever the screen kind.
class ViewModelHost {
  public:
    virtual ~ViewModelHost() = default;
    virtual const ViewId& viewId() const = 0;
    // The current state as its base; IllegalStateException once the engine is disposed.
    virtual std::shared_ptr<ScreenState> screenState() const = 0;
    virtual void sendCommonTask(CommonTask task) = 0;
    // The entry of common tasks as a sink, for back actions and retries.
    virtual std::shared_ptr<Sink<CommonTask>> commonTaskSink() const = 0;
    // Where application tasks go.
    virtual ApplicationTaskSink& applicationTaskSink() const = 0;
    // The services the handlers call; null for an engine built without them.
    virtual const std::shared_ptr<ScreenContext>& context() const = 0;
};

// What a handler sees of its screen's engine.
template <class S, class E, class T>
class StateViewModelHost : public ViewModelHost {
  public:
    // The current state; IllegalStateException once the engine is disposed.
    virtual S state() const = 0;
    std::shared_ptr<ScreenState> screenState() const override { return state(); }
    // Publishes a new state: current at once, rendered and the previous one disposed through
    // the state stream.
    virtual void publishState(S state) = 0;
    virtual void publishEffect(E effect) = 0;
    // Sends a task to the own screen, through the duplicate check.
    virtual void sendTask(T task) = 0;
    // The same entry as a sink, for back actions and retries.
    virtual std::shared_ptr<Sink<T>> taskSink() const = 0;
    // Reports a failed request with a retry of it.
    virtual void onError(const ErrorPtr& error, const HandlerRequest<T>& request) = 0;
};

// The logic of one screen kind; one object serves every screen of the kind. Runs on the handler
// thread and returns as soon as its work has started.
template <class S, class E, class T>
class Handler {
  public:
    virtual ~Handler() = default;
    virtual void handle(const std::shared_ptr<StateViewModelHost<S, E, T>>& host,
                        const HandlerRequest<T>& request) = 0;
};

// Starts `work` as the answer to `request`, scoped to the state current now: replacing that
// state or closing the engine cancels it. A failure is reported with a retry of the request.
template <class S, class E, class T>
std::shared_ptr<Job> subscribeForState(const std::shared_ptr<StateViewModelHost<S, E, T>>& host,
                                       const HandlerRequest<T>& request, Task<void> work,
                                       ExecutorPtr executor = handlerExecutor()) {
    std::weak_ptr<StateViewModelHost<S, E, T>> weak = host;
    return host->state()->scope().launch(std::move(executor), std::move(work),
                                         [weak, request](std::exception_ptr error) {
                                             if (auto held = weak.lock())
                                                 held->onError(capture(error), request);
                                         });
}

// A screen's state store as its binder drives it.
template <class S, class E, class T>
class Engine {
  public:
    virtual ~Engine() = default;
    virtual const ViewId& viewId() const = 0;
    virtual S state() const = 0;
    virtual void sendTask(T task) = 0;
    virtual void sendCommonTask(CommonTask task) = 0;
    virtual void onStart() = 0;
    virtual void onStop() = 0;
    // States to render, from the current one; see EngineImpl.
    virtual Subscription subscribeStates(std::function<void(const S&)> render,
                                         ExecutorPtr executor = nullptr) = 0;
    virtual Subscription subscribeEffects(std::function<void(const E&)> apply,
                                          ExecutorPtr executor = nullptr) = 0;
    virtual void dispose() = 0;
    virtual bool isDisposed() const = 0;
};

// A call that failed because the server could not be reached (the network off, the host gone).
bool isServerOutOfReach(const ErrorPtr& error);
// Logs "Error during handling task for view with id: ..." for a failed request.
void logEngineError(const ViewId& viewId, const ErrorPtr& error);

template <class S, class E, class T>
class EngineImpl final : public StateViewModelHost<S, E, T>,
                         public Engine<S, E, T>,
                         public std::enable_shared_from_this<EngineImpl<S, E, T>> {
  public:
    using Request = HandlerRequest<T>;
    using InitialState = std::function<S(StateViewModelHost<S, E, T>&)>;

    // Publishes the initial state before it returns. Without a sink, application tasks are
    // dropped.
    static std::shared_ptr<EngineImpl> make(
        ViewId viewId, std::shared_ptr<Handler<S, E, T>> handler,
        std::shared_ptr<ErrorHandler<S>> errorHandler, const InitialState& initialState,
        std::shared_ptr<ApplicationTaskSink> applicationTaskSink = nullptr,
        std::shared_ptr<ScreenContext> context = nullptr) {
        if (!applicationTaskSink)
            applicationTaskSink = std::make_shared<ApplicationTaskSubject>();
        auto engine = std::make_shared<EngineImpl>(
            Token{}, std::move(viewId), std::move(handler), std::move(errorHandler),
            std::move(applicationTaskSink), std::move(context));
        engine->states_.onNext(initialState(*engine));
        return engine;
    }

    const ViewId& viewId() const override { return viewId_; }
    S state() const override { return states_.value(); }
    const std::shared_ptr<ScreenContext>& context() const override { return context_; }
    void publishState(S state) override { states_.onNext(std::move(state)); }
    void publishEffect(E effect) override { effects_.onNext(std::move(effect)); }
    void sendTask(T task) override {
        submit(Request(typename Request::Designated{std::move(task)}));
    }
    void sendCommonTask(CommonTask task) override {
        submit(Request(typename Request::Common{std::move(task)}));
    }
    // Sinks that hold the engine weakly: a back action kept by a state never keeps its engine.
    std::shared_ptr<Sink<T>> taskSink() const override {
        return std::make_shared<WeakSink<T>>(this->weak_from_this(), &EngineImpl::sendTask);
    }
    std::shared_ptr<Sink<CommonTask>> commonTaskSink() const override {
        return std::make_shared<WeakSink<CommonTask>>(this->weak_from_this(),
                                                      &EngineImpl::sendCommonTask);
    }

    ApplicationTaskSink& applicationTaskSink() const override { return *applicationTaskSink_; }

    void onStart() override { state()->resume(); }
    void onStop() override { state()->stop(); }

    // States to render, from the current one: a state that is the same object as the one
    // before is skipped; each later state disposes the one it replaces. A callback that throws
    // is reported, and the subscription goes on.
    Subscription subscribeStates(std::function<void(const S&)> render,
                                 ExecutorPtr executor = nullptr) override {
        auto previous = std::make_shared<S>();
        std::weak_ptr<EngineImpl> weak = this->weak_from_this();
        return states_.subscribe(
            [previous, render = std::move(render), weak](const S& state) {
                if (*previous == state)
                    return;
                if (auto old = std::exchange(*previous, state)) {
                    Logger::companion().rx("New ViewModel: " + state->toString());
                    old->dispose();
                }
                guarded(weak, [&] { render(state); });
            },
            std::move(executor));
    }
    // Effects published while nobody is subscribed are lost. A callback that throws is reported,
    // and the subscription goes on.
    Subscription subscribeEffects(std::function<void(const E&)> apply,
                                  ExecutorPtr executor = nullptr) override {
        std::weak_ptr<EngineImpl> weak = this->weak_from_this();
        return effects_.subscribe([apply = std::move(apply), weak](
                                      const E& effect) { guarded(weak, [&] { apply(effect); }); },
                                  std::move(executor));
    }

    void onError(const ErrorPtr& error, const Request& request) override {
        onError(error, std::make_shared<Retry>(this->weak_from_this(), request));
    }

    // Logs and hands the error to the error handler with the current state. A failure of the
    // error handler is logged and reported; it never stops the screen. Work that fails after the
    // screen was disposed (its state closed under it) has no screen to report to.
    void onError(const ErrorPtr& error, const std::shared_ptr<Clickable>& retry) {
        if (isDisposed())
            return;
        logEngineError(viewId_, error);
        try {
            errorHandler_->handle(state(), error, retry);
        } catch (...) {
            const ErrorPtr failure = capture(std::current_exception());
            Logger::companion().error(
                "Engine", "Error handler failed for view with id: " + viewId_.toString(), failure);
            reportUncaughtError(std::current_exception());
        }
    }

    // Drops queued requests, disposes the current state and closes the streams; once only.
    void dispose() override {
        if (disposed_.exchange(true))
            return;
        if (states_.hasValue())
            states_.value()->dispose();
        effects_.onComplete();
        states_.onComplete();
    }
    bool isDisposed() const override { return disposed_; }

  private:
    // Runs a subscriber's reaction; a failure goes to the screen's error report, so the
    // subscription stays alive.
    template <class F>
    static void guarded(const std::weak_ptr<EngineImpl>& weak, F&& reaction) {
        try {
            reaction();
        } catch (...) {
            if (auto engine = weak.lock())
                engine->onError(capture(std::current_exception()), nullptr);
            else
                reportUncaughtError(std::current_exception());
        }
    }

    class Retry final : public Clickable {
      public:
        Retry(std::weak_ptr<EngineImpl> engine, Request request)
            : engine_(std::move(engine)), request_(std::move(request)) {}
        // Straight to the handler, without the duplicate check.
        void click() override {
            if (auto engine = engine_.lock())
                engine->schedule(request_);
        }

      private:
        std::weak_ptr<EngineImpl> engine_;
        Request request_;
    };

    struct Token {
        explicit Token() = default;
    };

    template <class V>
    class WeakSink final : public Sink<V> {
      public:
        using Send = void (EngineImpl::*)(V);
        WeakSink(std::weak_ptr<const EngineImpl> engine, Send send)
            : engine_(std::move(engine)), send_(send) {}
        void onNext(V value) override {
            if (auto held = std::const_pointer_cast<EngineImpl>(engine_.lock()))
                ((*held).*send_)(std::move(value));
        }

      private:
        std::weak_ptr<const EngineImpl> engine_;
        Send send_;
    };

  public:
    // Engines are made by make(), which publishes the initial state.
    EngineImpl(Token, ViewId viewId, std::shared_ptr<Handler<S, E, T>> handler,
               std::shared_ptr<ErrorHandler<S>> errorHandler,
               std::shared_ptr<ApplicationTaskSink> applicationTaskSink,
               std::shared_ptr<ScreenContext> context)
        : viewId_(std::move(viewId)),
          handler_(std::move(handler)),
          errorHandler_(std::move(errorHandler)),
          applicationTaskSink_(std::move(applicationTaskSink)),
          context_(std::move(context)) {}

  private:
    void submit(Request request) {
        if (disposed_)
            return;
        Logger::companion().debug("Engine", "Task arrived: " + request.text());
        if (!window_.admit(request))
            return;
        Logger::companion().debug("Engine", "Task passed to scheduler: " + request.text());
        std::weak_ptr<EngineImpl> weak = this->weak_from_this();
        mainExecutor()->post([weak, request = std::move(request)] {
            if (auto engine = weak.lock(); engine && !engine->disposed_) {
                Logger::companion().rx("New Task: " + request.text());
                engine->schedule(request);
            }
        });
    }

    void schedule(Request request) {
        std::weak_ptr<EngineImpl> weak = this->weak_from_this();
        handlerExecutor()->post([weak, request = std::move(request)] {
            if (auto engine = weak.lock(); engine && !engine->disposed_)
                engine->handleTask(request);
        });
    }

    void handleTask(const Request& request) {
        try {
            handler_->handle(this->shared_from_this(), request);
        } catch (...) {
            onError(capture(std::current_exception()), request);
        }
    }

    const ViewId viewId_;
    const std::shared_ptr<Handler<S, E, T>> handler_;
    const std::shared_ptr<ErrorHandler<S>> errorHandler_;
    const std::shared_ptr<ApplicationTaskSink> applicationTaskSink_;
    const std::shared_ptr<ScreenContext> context_;
    BehaviorSubject<S> states_;
    Subject<E> effects_;
    DuplicateWindow<Request> window_;
    std::atomic<bool> disposed_{false};
};

}  // namespace orvane
