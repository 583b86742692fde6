/*
 * Hands a running task to another executor, or lets it go on inline when no dispatch is needed or
 * a stop is already requested.
 */
#include "Orvane/Runtime/Task.h"

namespace orvane {

On::On(ExecutorPtr executor) : executor_(std::move(executor)) {
    veltra::precondition(executor_ != nullptr, "on() needs an executor");
}

bool On::suspend(std::coroutine_handle<> handle, detail::PromiseBase& promise) {
    promise_ = &promise;
    if (promise.stopRequested())
        return false;
    // Set before posting, so the resumed task already sees the new executor.
    promise.setExecutor(executor_);
    if (!executor_->dispatchNeeded())
        return false;
    executor_->post([handle] { handle.resume(); });
    return true;
}

void On::await_resume() const {
    if (promise_->stopRequested())
        throw CancellationException();
}

}  // namespace orvane
