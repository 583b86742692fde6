#include "Platform/URLLoading/DelegateInvoker.h"

#include "Platform/Foundation/Precondition.h"
#include "Platform/URLLoading/LoadLoop.h"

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
    // A response, its body and its completion usually come in one pass of the load loop: they
    // reach the delegate queue as one operation, waking one thread once.
    if (auto& loop = LoadLoop::shared(); loop.isCurrent()) {
        loop.afterPass([self = shared_from_this()] { self->schedule(); });
        return;
    }
    schedule();
}

void DelegateInvoker::schedule() {
    queue_->addOperation([self = shared_from_this()] { self->runSome(); });
}

void DelegateInvoker::assertIsCurrent(std::source_location where) const {
#ifndef NDEBUG
    veltra::precondition(runner_.load() == std::this_thread::get_id(),
                         "delegate queue state touched outside the session's delegate calls",
                         where);
#else
    (void)where;
#endif
}

void DelegateInvoker::runSome() {
    struct Running {
        std::atomic<std::thread::id>& runner;
        explicit Running(std::atomic<std::thread::id>& r) : runner(r) {
            runner = std::this_thread::get_id();
        }
        ~Running() { runner = std::thread::id(); }
    };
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
        Running running(runner_);
        call();
    }
    schedule();
}
