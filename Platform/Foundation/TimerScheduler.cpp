#include "Platform/Foundation/TimerScheduler.h"

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/NodeRoom.h"

#include <condition_variable>
#include <map>
#include <memory_resource>
#include <mutex>
#include <thread>
#include <vector>

struct TimerScheduler::State {
    struct Entry {
        Token token;
        UniqueFunction<void()> handler;
    };
    veltra::Mutex mutex;
    std::condition_variable wake;
    // The nodes of the two maps, used under the lock only: a time-out armed and cancelled for
    // every request reuses the nodes of earlier ones instead of allocating two.
    NodeRoom nodes GUARDED_BY(mutex);
    // Ordered by deadline, then by scheduling order.
    using Entries = std::pmr::multimap<Clock::TimePoint, Entry>;
    Entries entries GUARDED_BY(mutex){&nodes};
    std::pmr::map<Token, Entries::iterator> byToken GUARDED_BY(mutex){&nodes};
    Token nextToken GUARDED_BY(mutex) = 1;
    // When the scheduler thread looks next, unwoken: a timer due later needs no wake-up. A timer
    // cancelled before then costs one look that finds nothing due.
    Clock::TimePoint looksAt GUARDED_BY(mutex) = Clock::TimePoint::max();
    // Batches the scheduler thread has taken and not yet fired. fireDue() waits for them, so that
    // when a virtual clock's advance returns, every timer it made due has fired.
    int firingBatches GUARDED_BY(mutex) = 0;
    std::condition_variable batchesFired;

    std::vector<UniqueFunction<void()>> takeDue(Clock::TimePoint now) REQUIRES(mutex) {
        std::vector<UniqueFunction<void()>> due;
        while (!entries.empty() && entries.begin()->first <= now) {
            auto it = entries.begin();
            byToken.erase(it->second.token);
            due.push_back(std::move(it->second.handler));
            entries.erase(it);
        }
        return due;
    }
};

TimerScheduler& TimerScheduler::shared() {
    // Never destroyed: timers may fire while the process exits.
    static NoDestructor<TimerScheduler> scheduler;
    return *scheduler;
}

TimerScheduler::TimerScheduler() : state_(new State) {
    std::thread([state = state_] {
        veltra::MutexLock lock(state->mutex);
        for (;;) {
            state->looksAt = Clock::TimePoint::max();
            if (state->entries.empty()) {
                lock.wait(state->wake);
                continue;
            }
            auto clock = Clock::current();
            auto now = clock->now();
            auto earliest = state->entries.begin()->first;
            if (earliest <= now) {
                auto due = state->takeDue(now);
                ++state->firingBatches;
                lock.unlock();
                for (auto& handler : due)
                    handler();
                lock.lock();
                --state->firingBatches;
                state->batchesFired.notify_all();
            } else if (clock->isVirtual()) {
                // Virtual time moves only when a test advances it, which fires timers itself.
                lock.wait(state->wake);
            } else {
                state->looksAt = earliest;
                // Measured from the clock's now: a clock that is not the steady clock itself
                // (one moved on by a device's sleep) keeps its own epoch.
                lock.waitUntil(state->wake, std::chrono::steady_clock::now() + (earliest - now));
            }
        }
    }).detach();
}

TimerScheduler::~TimerScheduler() = default;

TimerScheduler::Token TimerScheduler::schedule(Clock::TimePoint deadline,
                                               UniqueFunction<void()> handler) {
    veltra::MutexLock lock(state_->mutex);
    Token token = state_->nextToken++;
    auto it = state_->entries.emplace(deadline, State::Entry{token, std::move(handler)});
    state_->byToken.emplace(token, it);
    if (deadline < state_->looksAt)
        state_->wake.notify_one();
    return token;
}

bool TimerScheduler::cancel(Token token) {
    UniqueFunction<void()> dropped;  // destroyed outside the lock
    veltra::MutexLock lock(state_->mutex);
    auto found = state_->byToken.find(token);
    if (found == state_->byToken.end())
        return false;
    dropped = std::move(found->second->second.handler);
    state_->entries.erase(found->second);
    state_->byToken.erase(found);
    return true;
}

void TimerScheduler::fireDue(Clock::TimePoint now) {
    std::vector<UniqueFunction<void()>> due;
    {
        veltra::MutexLock lock(state_->mutex);
        due = state_->takeDue(now);
    }
    for (auto& handler : due)
        handler();
    veltra::MutexLock lock(state_->mutex);
    lock.wait(state_->batchesFired,
              [&]() REQUIRES(state_->mutex) { return state_->firingBatches == 0; });
}

bool TimerScheduler::nextDeadline(Clock::TimePoint limit, Clock::TimePoint& deadline) const {
    veltra::MutexLock lock(state_->mutex);
    if (state_->entries.empty() || state_->entries.begin()->first > limit)
        return false;
    deadline = state_->entries.begin()->first;
    return true;
}

std::size_t TimerScheduler::pendingCount() const {
    veltra::MutexLock lock(state_->mutex);
    return state_->entries.size();
}

void TimerScheduler::clockChanged() {
    veltra::MutexLock lock(state_->mutex);
    state_->wake.notify_all();
}
