#include "Platform/URLLoading/DelegateInvoker.h"

namespace {

// Calls run in batches, so that a busy session does not pay one operation per call, yet other
// work on a shared queue gets its turn.
constexpr int batchSize = 32;

}  // namespace

DelegateInvoker::DelegateInvoker(std::shared_ptr<OperationQueue> queue)
    : queue_(std::move(queue)) {}

void DelegateInvoker::post(UniqueFunction<void()> call) {
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
        if (scheduled_)
            return;
        scheduled_ = true;
    }
    queue_->addOperation([self = shared_from_this()] { self->runSome(); });
}

void DelegateInvoker::runSome() {
    for (int i = 0; i < batchSize; ++i) {
        UniqueFunction<void()> call;
        {
            std::lock_guard lock(mutex_);
            if (calls_.empty()) {
                scheduled_ = false;
                return;
            }
            call = std::move(calls_.front());
            calls_.pop_front();
        }
        call();
    }
    queue_->addOperation([self = shared_from_this()] { self->runSome(); });
}
