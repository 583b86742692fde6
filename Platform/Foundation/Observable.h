#pragma once
// A property whose observers receive (old, new) after each set: the stand-in for key-value
// observation. Observers are RAII tokens; a released observer is never called again.

#include <algorithm>
#include <concepts>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Observation.h"
#include "Platform/Foundation/OptionSet.h"
#include "Platform/Foundation/Precondition.h"

namespace veltra {

// Guards the calls of one callback. After close() returns, the callback is not running on any
// other thread and never starts again. Closing from inside the callback (on its own thread) does
// not wait for that call; closing from another thread waits for calls in progress, so a callback
// must not wait for a thread that is releasing it.
class CallGate {
  public:
    template <class F>
    bool run(F&& f) {
        {
            veltra::MutexLock lock(mutex_);
            if (closed_)
                return false;
            callers_.push_back(std::this_thread::get_id());
        }
        struct Leave {
            CallGate& gate;
            ~Leave() {
                veltra::MutexLock lock(gate.mutex_);
                auto it = std::find(gate.callers_.begin(), gate.callers_.end(),
                                    std::this_thread::get_id());
                gate.callers_.erase(it);
                gate.finished_.notify_all();
            }
        } leave{*this};
        std::forward<F>(f)();
        return true;
    }

    void close() {
        veltra::MutexLock lock(mutex_);
        closed_ = true;
        const auto self = std::this_thread::get_id();
        lock.wait(finished_, [&]() REQUIRES(mutex_) {
            return std::all_of(callers_.begin(), callers_.end(),
                               [&](std::thread::id id) { return id == self; });
        });
    }

    bool isClosed() const {
        veltra::MutexLock lock(mutex_);
        return closed_;
    }

  private:
    mutable veltra::Mutex mutex_;
    std::condition_variable finished_;
    std::vector<std::thread::id> callers_ GUARDED_BY(mutex_);
    bool closed_ GUARDED_BY(mutex_) = false;
};

// The registrations of a CallbackList, wherever they live: in a list's own block, or inside an
// object owned through std::shared_ptr, which then registers through a pointer that shares its
// ownership (so that an object's observers cost no allocation of their own).
template <class... Args>
class CallbackRegistry {
  public:
    // `self` points at this registry and keeps it alive; tokens hold it weakly.
    [[nodiscard]] static ObservationToken add(const std::shared_ptr<CallbackRegistry>& self,
                                              std::function<void(Args...)> callback) {
        auto entry = std::make_shared<Entry>(std::move(callback));
        {
            veltra::MutexLock lock(self->mutex_);
            self->entries_.push_back(entry);
        }
        return ObservationToken([weakSelf = std::weak_ptr<CallbackRegistry>(self), entry] {
            if (auto registry = weakSelf.lock()) {
                veltra::MutexLock lock(registry->mutex_);
                std::erase(registry->entries_, entry);
            }
            entry->gate.close();
        });
    }

    void notify(Args... args) const {
        std::vector<std::shared_ptr<Entry>> entries;
        {
            veltra::MutexLock lock(mutex_);
            if (entries_.empty())
                return;
            entries = entries_;
        }
        for (const auto& entry : entries) {
            entry->gate.run([&] { entry->callback(args...); });
        }
    }

  private:
    struct Entry {
        explicit Entry(std::function<void(Args...)> callback) : callback(std::move(callback)) {}
        std::function<void(Args...)> callback;
        CallGate gate;
    };
    mutable veltra::Mutex mutex_;
    std::vector<std::shared_ptr<Entry>> entries_ GUARDED_BY(mutex_);
};

// Callbacks registered through RAII tokens, called in registration order on the notifying
// thread, outside any lock; a released callback is never called again (see CallGate).
template <class... Args>
class CallbackList {
  public:
    [[nodiscard]] ObservationToken add(std::function<void(Args...)> callback) {
        return CallbackRegistry<Args...>::add(registry_, std::move(callback));
    }

    void notify(Args... args) const { registry_->notify(args...); }

  private:
    std::shared_ptr<CallbackRegistry<Args...>> registry_ =
        std::make_shared<CallbackRegistry<Args...>>();
};

}  // namespace veltra

enum class ObservingOption : unsigned {
    // Also call the observer once at registration, with the current value as old and new.
    initial = 1 << 0,
    // Skip sets that leave the value equal to what it was.
    changesOnly = 1 << 1,
};
using ObservingOptions = OptionSet<ObservingOption>;

template <class T>
class Observable {
  public:
    using Handler = std::function<void(const T& oldValue, const T& newValue)>;

    Observable() = default;
    explicit Observable(T value) : state_(std::make_shared<State>(std::move(value))) {}
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    T value() const {
        veltra::MutexLock lock(state_->mutex);
        return state_->value;
    }

    // Observers run on the setting thread, after the value changed and outside any lock, in the
    // order they were added. Sets racing on several threads each deliver their own (old, new).
    void setValue(T newValue) {
        veltra::MutexLock lock(state_->mutex);
        const T oldValue = std::exchange(state_->value, newValue);
        const auto observers = state_->observers;
        lock.unlock();
        for (const auto& observer : observers) {
            if (observer->options.contains(ObservingOption::changesOnly) &&
                equal(oldValue, newValue)) {
                continue;
            }
            observer->gate.run([&] { observer->handler(oldValue, newValue); });
        }
    }

    [[nodiscard]] ObservationToken observe(Handler handler, ObservingOptions options = {}) {
        if constexpr (!std::equality_comparable<T>) {
            veltra::precondition(!options.contains(ObservingOption::changesOnly),
                                 "changesOnly needs a value type with ==");
        }
        auto observer = std::make_shared<Observer>(std::move(handler), options);
        {
            veltra::MutexLock lock(state_->mutex);
            state_->observers.push_back(observer);
        }
        if (options.contains(ObservingOption::initial)) {
            const T current = value();
            observer->gate.run([&] { observer->handler(current, current); });
        }
        return ObservationToken([weakState = std::weak_ptr<State>(state_), observer] {
            if (auto state = weakState.lock()) {
                veltra::MutexLock lock(state->mutex);
                std::erase(state->observers, observer);
            }
            observer->gate.close();
        });
    }

  private:
    struct Observer {
        Observer(Handler handler, ObservingOptions options)
            : handler(std::move(handler)), options(options) {}
        Handler handler;
        ObservingOptions options;
        veltra::CallGate gate;
    };
    struct State {
        State() = default;
        explicit State(T value) : value(std::move(value)) {}
        veltra::Mutex mutex;
        T value GUARDED_BY(mutex){};
        std::vector<std::shared_ptr<Observer>> observers GUARDED_BY(mutex);
    };

    static bool equal(const T& a, const T& b) {
        if constexpr (std::equality_comparable<T>) {
            return a == b;
        } else {
            return false;
        }
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
};
