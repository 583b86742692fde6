#pragma once
// Values loaded once per key and kept: the first caller of a key starts its load, callers of the
// same key that come while it runs share it, and a success stays until clear(). A failure or a
// cancellation of the load keeps nothing, so the next call loads again. A caller that is
// cancelled stops waiting while the load goes on for the others. clear() lets the loads that run
// finish for their callers; what they load is not kept, and later calls load anew.

#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "Orvane/Runtime/SharedLoad.h"
#include "Platform/Foundation/CompletionHandler.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Result.h"

namespace orvane {

template <class K, class V, class Hash = std::hash<K>>
class ConcurrentStore {
  public:
    using Loader = UniqueFunction<Task<V>()>;

    ConcurrentStore() : generation_(std::make_shared<Generation>()) {}
    ConcurrentStore(const ConcurrentStore&) = delete;
    ConcurrentStore& operator=(const ConcurrentStore&) = delete;

    // The kept value of `key`, or that of its running load; none when there is neither.
    Task<std::optional<V>> get(K key) const { return find(current(), std::move(key)); }
    // The kept value of `key`, or that of its running load, or of a new load by `loader`, run on
    // the caller's executor.
    Task<V> getOrLoad(K key, Loader loader) const {
        return load(current(), std::move(key), std::move(loader));
    }
    void clear() {
        veltra::MutexLock lock(mutex_);
        generation_ = std::make_shared<Generation>();
    }
    std::size_t size() const {
        std::shared_ptr<Generation> generation = current();
        veltra::MutexLock lock(generation->mutex);
        return generation->values.size();
    }

  private:
    struct Generation {
        veltra::Mutex mutex;
        std::unordered_map<K, V, Hash> values GUARDED_BY(mutex);
        // Thread-safe itself: not guarded.
        SharedLoad<K, V, Hash> loads;
    };

    std::shared_ptr<Generation> current() const {
        veltra::MutexLock lock(mutex_);
        return generation_;
    }

    static std::optional<V> kept(Generation& generation, const K& key) {
        veltra::MutexLock lock(generation.mutex);
        if (auto found = generation.values.find(key); found != generation.values.end())
            return found->second;
        return std::nullopt;
    }

    static Task<std::optional<V>> find(std::shared_ptr<Generation> generation, K key) {
        if (std::optional<V> value = kept(*generation, key))
            co_return value;
        std::optional<Task<V>> running = generation->loads.running(key);
        if (!running)
            co_return std::nullopt;
        V value = co_await std::move(*running);
        co_return value;
    }

    static Task<V> load(std::shared_ptr<Generation> generation, K key, Loader loader) {
        if (std::optional<V> value = kept(*generation, key))
            co_return std::move(*value);
        // The load keeps its result only while its generation is the store's; a cleared
        // generation lives on only for its waiters.
        std::weak_ptr<Generation> weak = generation;
        typename SharedLoad<K, V, Hash>::Loader keeping =
            [weak, key, loader = std::move(loader)]() mutable { return keep(weak, key, loader()); };
        Task<V> loading = generation->loads.load(key, std::move(keeping));
        V value = co_await std::move(loading);
        co_return value;
    }

    static Task<V> keep(std::weak_ptr<Generation> weak, K key, Task<V> loading) {
        V value = co_await std::move(loading);
        if (std::shared_ptr<Generation> generation = weak.lock()) {
            veltra::MutexLock lock(generation->mutex);
            generation->values.insert_or_assign(key, value);
        }
        co_return value;
    }

    mutable veltra::Mutex mutex_;
    std::shared_ptr<Generation> generation_ GUARDED_BY(mutex_);
};

}  // namespace orvane

// The store as the host sees it: each operation reports once to its completion handler, with the
// value or the error, on the thread where the load ended. Loads run detached: a host that needs
// them cancelled destroys the store.
template <class K, class V, class Hash = std::hash<K>>
class OrvaneConcurrentStore {
  public:
    using LoadFunction = UniqueFunction<orvane::Task<V>()>;

    void get(K key, CompletionHandler<void(Result<std::optional<V>>)> completionHandler) const {
        report(store_.get(std::move(key)), std::move(completionHandler));
    }
    void getOrLoad(K key, LoadFunction loadFunction,
                   CompletionHandler<void(Result<V>)> completionHandler) const {
        report(store_.getOrLoad(std::move(key), std::move(loadFunction)),
               std::move(completionHandler));
    }
    const orvane::ConcurrentStore<K, V, Hash>& store() const { return store_; }

  private:
    template <class T>
    static void report(orvane::Task<T> task, CompletionHandler<void(Result<T>)> completion) {
        orvane::detail::startDetached(
            std::move(task), orvane::TaskContext{},
            [completion = std::move(completion)](orvane::detail::Outcome<T> outcome) mutable {
                std::optional<Result<T>> result;
                try {
                    result.emplace(outcome.take());
                } catch (...) {
                    result.emplace(orvane::capture(std::current_exception()));
                }
                completion(std::move(*result));
            });
    }

    orvane::ConcurrentStore<K, V, Hash> store_;
};
