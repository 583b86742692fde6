#include "Orvane/Widgets/View/ViewModelImpl.h"

namespace orvane::view::detail {

Task<void> collectStates(std::function<Subscription(ExecutorPtr, FailureCallback)> subscribe) {
    TaskContext context = co_await currentContext();
    auto ended = std::make_shared<orvane::detail::Event>();
    // Written on the delivering thread before `ended` is set, read after the wait.
    auto failure = std::make_shared<std::exception_ptr>();
    Subscription subscription =
        subscribe(context.executor, [ended, failure](std::exception_ptr error) {
            *failure = std::move(error);
            ended->set();
        });
    // Delivers until the run is cancelled or a callback fails.
    co_await ended->wait();
    if (*failure)
        std::rethrow_exception(*failure);
}

}  // namespace orvane::view::detail
