#pragma once
// The handle of a task launched into a Scope: cancel it, or wait until it has ended.

#include <memory>
#include <stop_token>

#include "Orvane/Runtime/Event.h"

namespace orvane {

class Job {
  public:
    Job() : ended_(std::make_shared<detail::Event>()) {}

    // The task throws CancellationException at its next suspension; its clean-up still runs.
    void cancel() { stop_.request_stop(); }
    bool isCancelled() const { return stop_.stop_requested(); }
    // True once the task has ended, clean-up and error reporting included.
    bool isCompleted() const { return ended_->isSet(); }
    std::stop_token stopToken() const { return stop_.get_token(); }

    // `co_await job->join()`: waits until the task has ended. Never throws the task's failure;
    // throws CancellationException when the waiting task is cancelled.
    detail::Event::Awaiter join() const { return ended_->wait(); }

    // For the launcher: the task has ended.
    void markCompleted() { ended_->set(); }

  private:
    std::stop_source stop_;
    std::shared_ptr<detail::Event> ended_;
};

}  // namespace orvane
