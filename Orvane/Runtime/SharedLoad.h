#pragma once
// Loads by key where concurrent callers of one key share one load: the loader runs once, and its
// value or its failure reaches every caller that asked while it ran. A later call loads again.
// Loads belong to the SharedLoad: destroying it cancels those still running. A caller that is
// cancelled stops waiting; the load goes on for the others.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <unordered_map>

#include "Orvane/Runtime/SharedTask.h"
#include "Platform/Foundation/Mutex.h"

namespace orvane {

template <class K, class V, class Hash = std::hash<K>>
class SharedLoad {
  public:
    using Loader = UniqueFunction<Task<V>()>;

    SharedLoad() : state_(std::make_shared<State>()) {}
    ~SharedLoad() { state_->stop.request_stop(); }
    SharedLoad(const SharedLoad&) = delete;
    SharedLoad& operator=(const SharedLoad&) = delete;

    // The value of the load of `key` that is running, or of a new one made by `loader` and run on
    // the caller's executor.
    Task<V> load(K key, Loader loader) const {
        return run(state_, std::move(key), std::move(loader));
    }

    // The value of the load of `key` that is running; none when none runs.
    std::optional<Task<V>> running(const K& key) const {
        std::optional<SharedTask<V>> shared;
        {
            veltra::MutexLock lock(state_->mutex);
            if (auto entry = state_->loads.find(key); entry != state_->loads.end())
                shared = entry->second;
        }
        if (!shared)
            return std::nullopt;
        return wait(std::move(*shared));
    }

    std::size_t inFlightCount() const {
        veltra::MutexLock lock(state_->mutex);
        return state_->loads.size();
    }

  private:
    struct State {
        veltra::Mutex mutex;
        std::unordered_map<K, SharedTask<V>, Hash> loads GUARDED_BY(mutex);
        // Thread-safe itself: not guarded.
        std::stop_source stop;
    };

    static Task<V> wait(SharedTask<V> shared) { co_return co_await shared; }

    static Task<V> run(std::shared_ptr<State> state, K key, Loader loader) {
        auto shared = SharedTask<V>::pending();
        bool starts = false;
        {
            veltra::MutexLock lock(state->mutex);
            auto [entry, inserted] = state->loads.try_emplace(key, shared);
            if (inserted) {
                starts = true;
            } else {
                shared = entry->second;
            }
        }
        if (starts) {
            TaskContext context = co_await currentContext();
            start(state, key, shared, std::move(loader), std::move(context.executor));
        }
        co_return co_await shared;
    }

    static void start(std::shared_ptr<State> state, K key, SharedTask<V> shared, Loader loader,
                      ExecutorPtr executor) {
        auto finish = [state, key, shared](detail::Outcome<V> outcome) {
            {
                veltra::MutexLock lock(state->mutex);
                auto entry = state->loads.find(key);
                if (entry != state->loads.end() && entry->second == shared) {
                    state->loads.erase(entry);
                }
            }
            shared.settle(std::move(outcome));
        };
        std::optional<Task<V>> task;
        try {
            task.emplace(loader());
        } catch (...) {
            detail::Outcome<V> failed;
            failed.error = std::current_exception();
            finish(std::move(failed));
            return;
        }
        detail::startDetached(std::move(*task),
                              TaskContext{std::move(executor), state->stop.get_token()},
                              std::move(finish));
    }

    std::shared_ptr<State> state_;
};

}  // namespace orvane
