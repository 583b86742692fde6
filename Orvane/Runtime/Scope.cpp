/*
 * Keeps started tasks, subscriptions and closing actions in one mutex-guarded State, which task
 * completions hold weakly and join() holds strongly. Launched tasks are entered before they start,
 * while spawned ones that run inline are entered once they have suspended. A task's end takes it
 * out of State first and then completes its Job, which wakes joiners. Disposal moves the entries
 * out under the lock and releases them outside it, leaving the job table for the tasks still
 * winding down.
 */
#include "Orvane/Runtime/Scope.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <variant>

#include "Orvane/Runtime/UncaughtErrors.h"
#include "Platform/Foundation/Mutex.h"

namespace orvane {

struct Scope::State {
    using Entry = std::variant<std::shared_ptr<Job>, Subscription, UniqueFunction<void()>>;

    // Adds `entry`; false when the scope is already disposed.
    bool add(Entry& entry, std::uint64_t& id) {
        veltra::MutexLock lock(mutex);
        if (disposed)
            return false;
        // Ids only grow, so the id order of the map is the order of adding that dispose() walks.
        id = nextId++;
        if (auto job = std::get_if<std::shared_ptr<Job>>(&entry))
            jobs.emplace(id, *job);
        entries.emplace(id, std::move(entry));
        return true;
    }

    // Harmless after dispose() has taken the entries: erasing an absent id does nothing. Callers
    // still hold the Job, so it is not destroyed under the lock.
    void jobEnded(std::uint64_t id) {
        veltra::MutexLock lock(mutex);
        entries.erase(id);
        jobs.erase(id);
    }

    // Catches per entry, so one throwing action does not keep dispose() from releasing the rest.
    static void release(Entry& entry) noexcept {
        try {
            releaseOrThrow(entry);
        } catch (...) {
            reportUncaughtError(std::current_exception());
        }
    }

    static void releaseOrThrow(Entry& entry) {
        std::visit(
            [](auto& item) {
                using Item = std::decay_t<decltype(item)>;
                if constexpr (std::is_same_v<Item, std::shared_ptr<Job>>) {
                    item->cancel();
                } else if constexpr (std::is_same_v<Item, Subscription>) {
                    item.unsubscribe();
                } else {
                    item();
                }
            },
            entry);
    }

    mutable veltra::Mutex mutex;
    bool disposed GUARDED_BY(mutex) = false;
    std::uint64_t nextId GUARDED_BY(mutex) = 0;
    std::map<std::uint64_t, Entry> entries GUARDED_BY(mutex);  // in the order added
    // Launched tasks until they end; entries lose them on dispose, joins still wait for them.
    std::map<std::uint64_t, std::shared_ptr<Job>> jobs GUARDED_BY(mutex);
    // Thread-safe itself: not guarded.
    std::stop_source stop;
};

// A spawned task that started inline: whether it ended there, or was entered into the scope
// when it suspended. Whichever of the task's end and its entry comes second removes the entry.
struct Scope::InlineRun {
    enum Stage : int { Running, Ended, Entered };

    // The task's end, on the thread where it ended.
    void end(const std::weak_ptr<State>& state) {
        // Reading Entered here also makes the launcher's writes to `job`, `id` and `added`
        // visible. If the old stage is Running, `job` may still be null and must not be touched.
        if (stage.exchange(Ended, std::memory_order_acq_rel) == Entered)
            leave(state.lock());
    }
    // Back in the launcher after the inline start.
    void enterIfRunning(const std::shared_ptr<State>& state) {
        if (stage.load(std::memory_order_acquire) == Ended)
            return;
        // The task runs on the scope's stop token, not this job's; the job serves counting and
        // joining.
        job = std::make_shared<Job>();
        State::Entry entry = job;
        added = state->add(entry, id);
        int expected = Running;
        // Fails when the task ended on another thread after the load above: end() swapped Running
        // for Ended and left the entry alone, so it is removed here.
        if (!stage.compare_exchange_strong(expected, Entered, std::memory_order_acq_rel))
            leave(state);
    }

    std::atomic<int> stage{Running};
    std::shared_ptr<Job> job;
    std::uint64_t id = 0;
    bool added = false;

  private:
    void leave(const std::shared_ptr<State>& state) {
        if (state && added)
            state->jobEnded(id);
        // Comes after jobEnded(), so that a woken joinAll() does not find the same job in the
        // table again.
        job->markCompleted();
    }
};

Scope::Scope() : state_(std::make_shared<State>()) {}

Scope::~Scope() {
    dispose();
}

void Scope::report(std::exception_ptr error, ErrorHandler& onError) {
    if (!error || isCancellation(error))
        return;
    if (onError) {
        onError(std::move(error));
    } else {
        reportUncaughtError(std::move(error));
    }
}

std::shared_ptr<Job> Scope::launch(ExecutorPtr executor, Task<void> task, ErrorHandler onError) {
    auto job = std::make_shared<Job>();
    State::Entry entry = job;
    std::uint64_t id = 0;
    // Entered before the start, as the task may end inside startDetached() and its completion
    // needs the id.
    const bool added = state_->add(entry, id);
    if (!added)
        job->cancel();
    detail::startDetached(std::move(task), TaskContext{std::move(executor), job->stopToken()},
                          [job, added, id, state = std::weak_ptr<State>(state_),
                           onError = std::move(onError)](detail::Outcome<void> outcome) mutable {
                              // Runs before the job completes, so join() also waits for the error
                              // handler.
                              report(std::move(outcome.error), onError);
                              if (auto alive = state.lock(); alive && added)
                                  alive->jobEnded(id);
                              job->markCompleted();
                          });
    return job;
}

void Scope::spawn(ExecutorPtr executor, Task<void> task, ErrorHandler onError) {
    if (executor && executor->dispatchNeeded()) {
        (void)launch(std::move(executor), std::move(task), std::move(onError));
        return;
    }
    // dispose() stops the token before it releases anything.
    std::stop_token token = stopToken();
    if (token.stop_requested())
        return;  // a cancelled task that never ran
    auto run = std::make_shared<InlineRun>();
    detail::startDetached(std::move(task), TaskContext{std::move(executor), std::move(token)},
                          [run, state = std::weak_ptr<State>(state_),
                           onError = std::move(onError)](detail::Outcome<void> outcome) mutable {
                              report(std::move(outcome.error), onError);
                              run->end(state);
                          });
    run->enterIfRunning(state_);
}

void Scope::add(Subscription subscription) {
    State::Entry entry = std::move(subscription);
    std::uint64_t id = 0;
    if (!state_->add(entry, id))
        State::release(entry);
}

void Scope::onDispose(UniqueFunction<void()> action) {
    State::Entry entry = std::move(action);
    std::uint64_t id = 0;
    if (!state_->add(entry, id))
        State::release(entry);
}

void Scope::dispose() {
    std::map<std::uint64_t, State::Entry> entries;
    {
        veltra::MutexLock lock(state_->mutex);
        if (state_->disposed)
            return;
        state_->disposed = true;
        // Swapped out because releasing runs foreign code that may call back into the scope and
        // take this mutex.
        entries.swap(state_->entries);
    }
    state_->stop.request_stop();
    for (auto& [id, entry] : entries)
        State::release(entry);
}

bool Scope::isDisposed() const {
    veltra::MutexLock lock(state_->mutex);
    return state_->disposed;
}

std::stop_token Scope::stopToken() const {
    return state_->stop.get_token();
}

std::size_t Scope::activeTaskCount() const {
    veltra::MutexLock lock(state_->mutex);
    // Counts `jobs`, not `entries`, so cancelled tasks still count after dispose() until they end.
    return state_->jobs.size();
}

Task<void> Scope::join() const {
    // The coroutine gets its own reference to the state, so a join can outlast the Scope.
    return joinAll(state_);
}

Task<void> Scope::joinAll(std::shared_ptr<State> state) {
    for (;;) {
        std::shared_ptr<Job> next;
        {
            veltra::MutexLock lock(state->mutex);
            if (state->jobs.empty())
                co_return;
            // Copied so the lock is dropped before suspending; jobEnded() needs it. The table is
            // read afresh each round: with jobs 3 and 5, if 3 launches 6 before ending, the loop
            // waits for 6 too.
            next = state->jobs.begin()->second;
        }
        co_await next->join();
    }
}

}  // namespace orvane
