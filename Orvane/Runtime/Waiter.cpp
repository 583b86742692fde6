#include "Orvane/Runtime/Waiter.h"

namespace orvane::detail {

void Waiter::wake(bool cancelled) {
    cancelled_ = cancelled;
    if (finishArming())
        return;  // still arming: the awaiter sees the wake and does not suspend
    resumeOn(executor_, handle_);
}

void Waiter::watch(std::stop_token token) {
    if (token.stop_possible())
        stopCallback_.emplace(std::move(token), OnStop{this});
}

void resumeOn(const ExecutorPtr& executor, std::coroutine_handle<> handle) {
    const ExecutorPtr& target = executor ? executor : backgroundExecutor();
    target->post([handle] { handle.resume(); });
}

}  // namespace orvane::detail
