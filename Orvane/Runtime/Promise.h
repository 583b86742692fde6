#pragma once
// What every coroutine of the runtime carries: the executor it runs on and the stop token that
// cancels it, plus how it hands its end to whoever awaited it.

#include <atomic>
#include <coroutine>
#include <exception>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>
#include <variant>

#include "Orvane/Runtime/Executor.h"

namespace orvane {

struct TaskContext {
    // Where the task runs; none until it first hops (it then runs where it was started and
    // resumes on the background pool after waiting).
    ExecutorPtr executor;
    std::stop_token stopToken;
};

namespace detail {

template <class T>
using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

// The end of a task: a value or an exception.
template <class T>
struct Outcome {
    std::optional<Stored<T>> value;
    std::exception_ptr error;

    bool isReady() const { return value.has_value() || error != nullptr; }

    T take() {
        if (error)
            std::rethrow_exception(error);
        if constexpr (!std::is_void_v<T>)
            return std::move(*value);
    }
    T copy() const {
        if (error)
            std::rethrow_exception(error);
        if constexpr (!std::is_void_v<T>)
            return *value;
    }
};

class PromiseBase {
  public:
    const TaskContext& context() const { return context_; }
    const ExecutorPtr& executor() const { return context_.executor; }
    const std::stop_token& stopToken() const { return context_.stopToken; }
    bool stopRequested() const { return context_.stopToken.stop_requested(); }

    void setContext(TaskContext context) { context_ = std::move(context); }
    void setExecutor(ExecutorPtr executor) { context_.executor = std::move(executor); }

    // Drivers (a launch, syncWait) take their task's end on whatever thread it comes; a task
    // resumes on its own executor.
    bool resumesAnywhere() const { return resumesAnywhere_; }

    // Who waits for this coroutine's end, and where that one wants to be resumed.
    void setContinuation(std::coroutine_handle<> handle, ExecutorPtr executor) {
        continuation_ = handle;
        continuationExecutor_ = std::move(executor);
    }

    // The awaiter starts the coroutine inline and then suspends; the coroutine's end may come
    // before or after that. Both arrive at one flag and the second one resumes the awaiter, so
    // an end that comes first lets the awaiter simply go on: loops over tasks that end at once
    // do not grow the stack, whatever the compiler does with symmetric transfer.
    // The awaiter, after starting the coroutine: true when it is to stay suspended.
    bool awaiterArrives() noexcept {
        return !rendezvous_.exchange(true, std::memory_order_acq_rel);
    }
    // At the end: the continuation to transfer to, or noop when the awaiter goes on by itself or
    // the continuation was posted to its executor.
    std::coroutine_handle<> continuationAfterEnd() noexcept;

  protected:
    TaskContext context_;
    bool resumesAnywhere_ = false;

  private:
    std::coroutine_handle<> continuation_;
    ExecutorPtr continuationExecutor_;
    std::atomic<bool> rendezvous_{false};
};

inline std::coroutine_handle<> PromiseBase::continuationAfterEnd() noexcept {
    if (!continuation_)
        return std::noop_coroutine();
    // The awaiter is still starting this coroutine: it sees the end and goes on. Nothing of this
    // frame may be touched from here on.
    if (!rendezvous_.exchange(true, std::memory_order_acq_rel))
        return std::noop_coroutine();
    const ExecutorPtr& target = continuationExecutor_;
    if (!target || target == context_.executor || target->isCurrent())
        return continuation_;
    target->post([handle = continuation_] { handle.resume(); });
    return std::noop_coroutine();
}

}  // namespace detail
}  // namespace orvane
