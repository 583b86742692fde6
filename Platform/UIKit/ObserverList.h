#pragma once
// The observers of one object's changes, for the UI stand-ins. Observers run on the notifying
// thread in registration order; releasing a token unregisters, and a released observer is never
// called again, even when it is released while a notification is running.

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Observation.h"

template <class Key, class... Args>
class ObserverList {
  public:
    ObservationToken add(Key key, std::function<void(Args...)> observer) {
        auto entry = std::make_shared<Entry>();
        entry->key = key;
        entry->observer = std::move(observer);
        {
            veltra::MutexLock lock(state_->mutex);
            state_->entries.push_back(entry);
        }
        return ObservationToken([weakState = std::weak_ptr<State>(state_), entry] {
            std::lock_guard callLock(entry->callMutex);
            entry->active = false;
            if (auto state = weakState.lock()) {
                veltra::MutexLock lock(state->mutex);
                std::erase(state->entries, entry);
            }
        });
    }

    void notify(Key key, Args... args) const {
        std::vector<std::shared_ptr<Entry>> entries;
        {
            veltra::MutexLock lock(state_->mutex);
            entries = state_->entries;
        }
        for (const auto& entry : entries) {
            if (entry->key != key)
                continue;
            // Held while calling, so that a release from another thread waits for the call.
            std::unique_lock callLock(entry->callMutex);
            if (entry->active)
                entry->observer(args...);
        }
    }

  private:
    struct Entry {
        Key key{};
        std::function<void(Args...)> observer;
        bool active = true;
        std::recursive_mutex callMutex;
    };
    struct State {
        veltra::Mutex mutex;
        std::vector<std::shared_ptr<Entry>> entries GUARDED_BY(mutex);
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};
