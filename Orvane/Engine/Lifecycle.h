#pragma once
// The host's four lifecycle events as the two engine generations see them: the legacy event
// interface and state, and the second generation's state stream (a stopped application is
// CREATED again). Also the dispatchers of the second generation and its id counter.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "Orvane/Runtime/Executor.h"
#include "Orvane/Runtime/StateFlow.h"
#include "Orvane/Runtime/Task.h"

namespace orvane {

class Lifecycle {
  public:
    virtual ~Lifecycle() = default;
    virtual void onCreate() = 0;
    virtual void onStart() = 0;
    virtual void onStop() = 0;
    virtual void onDestroy() = 0;
};

enum class LifecycleState { PREINIT = 0, CREATED = 1, STARTED = 2, STOPPED = 3, DESTROYED = 4 };
std::string_view name(LifecycleState state);

class Lifecycle2 {
  public:
    enum class State { INITIALIZED = 0, CREATED = 1, STARTED = 2, DESTROYED = 3 };

    virtual ~Lifecycle2() = default;
    virtual const StateFlow<State>& stateFlow() const = 0;
    State currentState() const { return stateFlow().value(); }
};

class LifecycleImpl final : public Lifecycle2 {
  public:
    const StateFlow<State>& stateFlow() const override { return mutableStateFlow_; }

    void create() { mutableStateFlow_.setValue(State::CREATED); }
    void start() { mutableStateFlow_.setValue(State::STARTED); }
    void stop() { mutableStateFlow_.setValue(State::CREATED); }
    void destroy() { mutableStateFlow_.setValue(State::DESTROYED); }

  private:
    StateFlow<State> mutableStateFlow_{State::INITIALIZED};
};

// Where second-generation work runs.
class DispatcherProvider {
  public:
    virtual ~DispatcherProvider() = default;
    virtual ExecutorPtr main() const { return mainExecutor(); }
    virtual ExecutorPtr mainImmediate() const { return mainImmediateExecutor(); }
    virtual ExecutorPtr defaultDispatcher() const { return backgroundExecutor(); }
    // The same pool as defaultDispatcher().
    virtual ExecutorPtr io() const { return orvane::io(); }
    virtual ExecutorPtr unconfined() const { return unconfinedExecutor(); }
};

// Runs `block` each time `lifecycle` reaches STARTED and cancels the run when it leaves STARTED;
// a new run starts only after the cancelled one has finished its clean-up. Ends when the
// lifecycle reaches DESTROYED and the last run has ended, or when the calling task is cancelled
// (its run is cancelled and awaited first). A run's failure ends the call with that failure. The
// lifecycle is observed on `dispatchers.mainImmediate()`; the runs start on the caller's executor.
Task<void> repeatOnStarted(std::shared_ptr<const Lifecycle2> lifecycle,
                           std::shared_ptr<const DispatcherProvider> dispatchers,
                           std::function<Task<void>()> block);

// Ids of widgets and other second-generation objects; one counter per application.
class IdValueFactory {
  public:
    std::int64_t next() { return ++value_; }

  private:
    std::atomic<std::int64_t> value_{0};
};

}  // namespace orvane
