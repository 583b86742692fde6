#pragma once
// syncWait for tests: a task that has not ended within the limit fails the test and is asked to
// stop, instead of hanging the whole run.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <source_location>
#include <stop_token>

#include "LoopbackServer/BoundedWait.h"
#include "Orvane/Runtime/Task.h"
#include "Orvane/Tests/Runtime/AwaitTask.h"

namespace orvane::test {

template <class T>
T awaitTask(Task<T> task, std::chrono::milliseconds limit = kTestWaitLimit,
            std::source_location where = std::source_location::current()) {
    struct State {
        std::mutex mutex;
        std::condition_variable ended;
        std::optional<detail::Outcome<T>> outcome;
    };
    auto state = std::make_shared<State>();
    std::stop_source stop;
    detail::startDetached(std::move(task), TaskContext{nullptr, stop.get_token()},
                          [state](detail::Outcome<T> outcome) {
                              std::lock_guard lock(state->mutex);
                              state->outcome.emplace(std::move(outcome));
                              state->ended.notify_all();
                          });
    std::unique_lock lock(state->mutex);
    const auto done = [&] { return state->outcome.has_value(); };
    if (!state->ended.wait_for(lock, limit, done)) {
        testsupport_detail::reportTimeOut("the task", limit, where);
        stop.request_stop();
        // The task may still use the test's objects, so the test cannot unwind before it ends.
        if (!state->ended.wait_for(lock, limit, done)) {
            std::fprintf(stderr, "%s:%u: a timed-out task ignored its cancellation\n",
                         where.file_name(), static_cast<unsigned>(where.line()));
            std::abort();
        }
    }
    return state->outcome->take();
}

}  // namespace orvane::test
