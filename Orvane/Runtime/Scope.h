#pragma once
// A Scope owns what a component started: launched tasks, stream subscriptions and closing
// actions. dispose() cancels and releases them in the order they were added, once; anything added
// afterwards is cancelled or released at once. Destroying the scope disposes it.

#include <cstddef>
#include <exception>
#include <memory>
#include <stop_token>

#include "Orvane/Runtime/Job.h"
#include "Orvane/Runtime/Subscription.h"
#include "Orvane/Runtime/Task.h"
#include "Platform/Foundation/UniqueFunction.h"

namespace orvane {

class Scope {
  public:
    using ErrorHandler = UniqueFunction<void(std::exception_ptr)>;

    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    // Starts `task` on `executor` (through its dispatch; inline when null) and lets it run on its
    // own. A failure goes to `onError`, or to the uncaught-error handler when there is none; a
    // cancellation is no failure. In a disposed scope the task never runs.
    std::shared_ptr<Job> launch(ExecutorPtr executor, Task<void> task,
                                ErrorHandler onError = nullptr);
    // As launch, for a task nobody cancels on its own: dispose() cancels it through the scope's
    // stop token. Where the executor runs it inline, a task that ends before it first suspends
    // costs no job and no entry; one that suspends is entered then, for dispose() and join().
    // The hot paths (an intent per keystroke) start their handlers this way.
    void spawn(ExecutorPtr executor, Task<void> task, ErrorHandler onError = nullptr);
    void add(Subscription subscription);
    // An action run when the scope is disposed.
    void onDispose(UniqueFunction<void()> action);

    void dispose();
    bool isDisposed() const;
    // Stopped when the scope is disposed.
    std::stop_token stopToken() const;
    // Tasks launched and not yet ended.
    std::size_t activeTaskCount() const;

    // Ends when every task launched into the scope has ended, clean-up included.
    Task<void> join() const;

  private:
    struct State;
    struct InlineRun;
    static void report(std::exception_ptr error, ErrorHandler& onError);
    static Task<void> joinAll(std::shared_ptr<State> state);

    std::shared_ptr<State> state_;
};

}  // namespace orvane
