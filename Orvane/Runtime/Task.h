#pragma once
// Task<T>: the engine's suspending function. Lazy: it starts when awaited (or launched into a
// Scope, or run by syncWait), on the thread of whoever starts it, and inherits that one's
// executor and stop token. `co_await on(executor)` moves it to another executor; after any
// other wait it resumes on its own executor again. A failure travels to the awaiter as the same
// exception. A stopped token makes the task throw CancellationException at its next suspension.
//
// Rules for coroutines: parameters by value, no reference captures in coroutine lambdas, keep
// what a continuation touches alive (shared_ptr, or a checked weak_ptr), never a raw `this`.
// g++ 12 destroys the temporaries of a conditional expression inside a co_await operand twice:
// write `auto target = c ? a() : b(); co_await on(target);`, never `co_await on(c ? a() : b())`.

#include <condition_variable>
#include <coroutine>
#include <memory>
#include <mutex>
#include <utility>

#include "Orvane/Runtime/Exceptions.h"
#include "Orvane/Runtime/Promise.h"
#include "Orvane/Runtime/UncaughtErrors.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Precondition.h"

namespace orvane {

template <class T = void>
class Task;

namespace detail {

struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> handle) noexcept {
        return handle.promise().continuationAfterEnd();
    }
    void await_resume() const noexcept {}
};

template <class T>
class TaskPromiseStorage : public PromiseBase {
  public:
    template <class U = T>
    requires std::is_convertible_v<U&&, T>
    void return_value(U&& value) { outcome_.value.emplace(std::forward<U>(value)); }

  protected:
    Outcome<T> outcome_;
};

template <>
class TaskPromiseStorage<void> : public PromiseBase {
  public:
    void return_void() { outcome_.value.emplace(); }

  protected:
    Outcome<void> outcome_;
};

template <class T>
class TaskPromise final : public TaskPromiseStorage<T> {
  public:
    Task<T> get_return_object() noexcept;
    std::suspend_always initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void unhandled_exception() noexcept { this->outcome_.error = std::current_exception(); }

    // Marks the task started; a task runs once.
    void markStarted() {
        veltra::precondition(!started_, "A Task was awaited twice");
        started_ = true;
    }
    T takeOutcome() { return this->outcome_.take(); }

  private:
    bool started_ = false;
};

}  // namespace detail

template <class T>
class [[nodiscard]] Task {
    static_assert(!std::is_reference_v<T>, "A Task returns values, not references");

  public:
    using promise_type = detail::TaskPromise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { destroy(); }

    // Awaits the task as part of the awaiting one: same executor, same stop token (none when
    // `nonCancellable`), result or exception handed back.
    class Awaiter {
      public:
        Awaiter(Handle child, bool nonCancellable)
            : child_(child), nonCancellable_(nonCancellable) {}

        bool await_ready() const noexcept { return false; }
        template <class P>
        bool await_suspend(std::coroutine_handle<P> parent) {
            detail::PromiseBase& awaiting = parent.promise();
            if (!nonCancellable_ && awaiting.stopRequested()) {
                cancelled_ = true;
                return false;
            }
            promise_type& promise = child_.promise();
            promise.markStarted();
            promise.setContext(TaskContext{
                awaiting.executor(), nonCancellable_ ? std::stop_token{} : awaiting.stopToken()});
            promise.setContinuation(parent,
                                    awaiting.resumesAnywhere() ? nullptr : awaiting.executor());
            child_.resume();
            return promise.awaiterArrives();
        }
        T await_resume() {
            if (cancelled_)
                throw CancellationException();
            return child_.promise().takeOutcome();
        }

      private:
        Handle child_;
        bool nonCancellable_;
        bool cancelled_ = false;
    };

    Awaiter operator co_await() && noexcept { return Awaiter(handle_, false); }

  private:
    friend promise_type;
    template <class U>
    friend class NonCancellable;

    explicit Task(Handle handle) : handle_(handle) {}
    void destroy() {
        if (handle_)
            std::exchange(handle_, {}).destroy();
    }

    Handle handle_;
};

template <class T>
Task<T> detail::TaskPromise<T>::get_return_object() noexcept {
    return Task<T>(std::coroutine_handle<TaskPromise>::from_promise(*this));
}

namespace detail {
// The value type of a Task type.
template <class>
struct TaskValue;
template <class T>
struct TaskValue<Task<T>> {
    using type = T;
};
}  // namespace detail

// A task awaited without the awaiting one's stop token: clean-up that has to finish even though
// its task is being cancelled. `co_await nonCancellable(closeFile(file));`
template <class T>
class [[nodiscard]] NonCancellable {
  public:
    explicit NonCancellable(Task<T> task) : task_(std::move(task)) {}
    typename Task<T>::Awaiter operator co_await() && noexcept {
        return typename Task<T>::Awaiter(task_.handle_, true);
    }

  private:
    Task<T> task_;
};

template <class T>
NonCancellable<T> nonCancellable(Task<T> task) {
    return NonCancellable<T>(std::move(task));
}

// `co_await on(executor)`: continues the task on `executor` (inline when it is an immediate form
// already on its thread). A cancelled task throws instead of continuing.
class [[nodiscard]] On {
  public:
    explicit On(ExecutorPtr executor);

    bool await_ready() const noexcept { return false; }
    template <class P>
    bool await_suspend(std::coroutine_handle<P> handle) {
        return suspend(handle, handle.promise());
    }
    void await_resume() const;

  private:
    bool suspend(std::coroutine_handle<> handle, detail::PromiseBase& promise);

    ExecutorPtr executor_;
    const detail::PromiseBase* promise_ = nullptr;
};

inline On on(ExecutorPtr executor) {
    return On(std::move(executor));
}

// `co_await currentContext()`: the running task's executor and stop token, without suspending.
class [[nodiscard]] CurrentContext {
  public:
    bool await_ready() const noexcept { return false; }
    template <class P>
    bool await_suspend(std::coroutine_handle<P> handle) noexcept {
        const detail::PromiseBase& promise = handle.promise();
        context_ = promise.context();
        return false;
    }
    TaskContext await_resume() { return std::move(context_); }

  private:
    TaskContext context_;
};

inline CurrentContext currentContext() {
    return {};
}

namespace detail {

// The root of a detached task: runs it, hands its outcome to a callback and frees itself.
class DetachedPromise;
struct Detached {
    using promise_type = DetachedPromise;
    std::coroutine_handle<DetachedPromise> handle;
};

class DetachedPromise final : public PromiseBase {
  public:
    DetachedPromise() { resumesAnywhere_ = true; }
    Detached get_return_object() noexcept {
        return {std::coroutine_handle<DetachedPromise>::from_promise(*this)};
    }
    std::suspend_always initial_suspend() const noexcept { return {}; }
    std::suspend_never final_suspend() const noexcept { return {}; }
    void return_void() const noexcept {}
    void unhandled_exception() const noexcept { std::terminate(); }
};

template <class T, class OnDone>
Detached drive(Task<T> task, OnDone onDone) {
    Outcome<T> outcome;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome.value.emplace();
        } else {
            outcome.value.emplace(co_await std::move(task));
        }
    } catch (...) {
        outcome.error = std::current_exception();
    }
    try {
        onDone(std::move(outcome));
    } catch (...) {
        reportUncaughtError(std::current_exception());
    }
}

// Starts `task` with `context`: through the executor's dispatch, or inline when it has none.
// `onDone(Outcome<T>)` runs on the thread where the task ended. A task whose token is already
// stopped never runs; its outcome is a CancellationException.
template <class T, class OnDone>
void startDetached(Task<T> task, TaskContext context, OnDone onDone) {
    Detached detached = drive(std::move(task), std::move(onDone));
    detached.handle.promise().setContext(context);
    if (context.executor) {
        context.executor->dispatch([handle = detached.handle] { handle.resume(); });
    } else {
        detached.handle.resume();
    }
}

}  // namespace detail

// Runs `task` on the calling thread until it ends and returns its value or throws its exception.
// Blocks the thread: only for the few places that must wait, and for tests. A task that needs
// the blocked thread (an on() back to it) never ends.
template <class T>
T syncWait(Task<T> task, std::stop_token token = {}) {
    struct State {
        veltra::Mutex mutex;
        std::condition_variable ended;
        std::optional<detail::Outcome<T>> outcome GUARDED_BY(mutex);
    };
    auto state = std::make_shared<State>();
    detail::startDetached(std::move(task), TaskContext{nullptr, std::move(token)},
                          [state](detail::Outcome<T> outcome) {
                              veltra::MutexLock lock(state->mutex);
                              state->outcome.emplace(std::move(outcome));
                              state->ended.notify_all();
                          });
    veltra::MutexLock lock(state->mutex);
    lock.wait(state->ended, [&]() REQUIRES(state->mutex) { return state->outcome.has_value(); });
    return state->outcome->take();
}

}  // namespace orvane
