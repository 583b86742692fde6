#pragma once
// What the delegates that load data share: the one running job of a delegate, which a newer
// request cancels, and the field error a failed load shows.

#include <exception>
#include <memory>

#include "Orvane/Runtime/Job.h"
#include "Orvane/ViewModels/WidgetViewModel.h"
#include "Orvane/Widgets/Model/FieldStateError.h"
#include "Platform/Foundation/MainThread.h"

namespace orvane::view {

// A delegate's latest job: starting one cancels the one before, so the latest request wins.
// Touched on the main thread only, where intents are handled.
class LatestJob {
  public:
    // Starts `task` in the view model's scope on the main thread.
    void start(WidgetViewModel& viewModel, Task<void> task) {
        veltra::checkOnMainThread();
        cancel();
        job_ = viewModel.launch(std::move(task));
    }
    void cancel() {
        if (job_)
            job_->cancel();
    }
    // Cancels the job and forgets it.
    void clear() {
        cancel();
        job_.reset();
    }
    // The last job started, finished or not; null when none was or after clear().
    const std::shared_ptr<Job>& job() const { return job_; }

  private:
    std::shared_ptr<Job> job_;
};

// DataLoading for a failed server call (a ResponseException), Unexpected for anything else.
FieldStateError loadingError(std::exception_ptr failure);

}  // namespace orvane::view
