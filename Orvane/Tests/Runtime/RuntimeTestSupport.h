#pragma once
// Helpers of the runtime tests: a thread-safe event log and running a task to its end on the
// main executor while the test pumps the main queue.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Orvane/Runtime/Scope.h"
#include "Orvane/Runtime/Task.h"
#include "TestSupport/TestSupport.h"

namespace orvane::testing {

class EventLog {
  public:
    void add(std::string entry) {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
    }
    std::vector<std::string> entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
};

// Appends `entry` to the log when destroyed: shows that a task's clean-up ran.
struct LogOnExit {
    std::shared_ptr<EventLog> log;
    std::string entry;
    ~LogOnExit() { log->add(entry); }
};

template <class T>
Task<void> storeResult(Task<T> task, std::shared_ptr<std::optional<T>> result) {
    result->emplace(co_await std::move(task));
}

// Runs `task` from the main executor and pumps the main queue until it has ended.
template <class T>
T runOnMain(Task<T> task) {
    Scope scope;
    std::exception_ptr failure;
    std::shared_ptr<Job> job;
    if constexpr (std::is_void_v<T>) {
        job = scope.launch(mainExecutor(), std::move(task),
                           [&failure](std::exception_ptr error) { failure = error; });
        pumpMainQueueUntil([&] { return job->isCompleted(); });
        if (failure)
            std::rethrow_exception(failure);
    } else {
        auto result = std::make_shared<std::optional<T>>();
        job = scope.launch(mainExecutor(), storeResult(std::move(task), result),
                           [&failure](std::exception_ptr error) { failure = error; });
        pumpMainQueueUntil([&] { return job->isCompleted(); });
        if (failure)
            std::rethrow_exception(failure);
        if (!result->has_value())
            throw CancellationException();
        return std::move(**result);
    }
}

}  // namespace orvane::testing
