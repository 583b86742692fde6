#include "Platform/URLLoading/DelegateInvoker.h"

#include <chrono>
#include <cstddef>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/URLLoading/LoadLoop.h"

namespace {

// Calls run in batches, so that a busy session does not pay one operation per call, yet other
// work on a shared queue gets its turn.
constexpr int batchSize = 32;
// How long a thread whose batch ended with a piece of a body waits for the next piece. A body
// that streams brings the next one sooner; a body that ended (or pauses) costs this much spinning.
constexpr auto pieceWait = std::chrono::microseconds(100);
// How many calls run from a list that has not emptied before their room is given back.
constexpr std::size_t compactionThreshold = 64;

}  // namespace

DelegateInvoker::DelegateInvoker(std::shared_ptr<OperationQueue> queue)
    : queue_(std::move(queue)) {}

void DelegateInvoker::post(UniqueFunction<void()> call, bool moreFollow) {
    {
        veltra::MutexLock lock(mutex_);
        calls_.push_back(Call{std::move(call), moreFollow});
        queued_.store(calls_.size() - nextCall_, std::memory_order_release);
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
#if VELTRA_DCHECK_IS_ON()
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
    bool moreFollow = false;
    for (int i = 0; i < batchSize; ++i) {
        UniqueFunction<void()> call;
        {
            veltra::MutexLock lock(mutex_);
            if (nextCall_ == calls_.size() && moreFollow) {
                lock.unlock();
                const auto until = std::chrono::steady_clock::now() + pieceWait;
                while (queued_.load(std::memory_order_acquire) == 0 &&
                       std::chrono::steady_clock::now() < until)
                    std::this_thread::yield();
                moreFollow = false;
                lock.lock();
            }
            if (nextCall_ == calls_.size()) {
                scheduled_ = false;
                return;
            }
            call = std::move(calls_[nextCall_].call);
            moreFollow = calls_[nextCall_].moreFollow;
            ++nextCall_;
            if (nextCall_ == calls_.size()) {
                calls_.clear();
                nextCall_ = 0;
            } else if (nextCall_ >= compactionThreshold && nextCall_ * 2 >= calls_.size()) {
                // A list that never empties (a body streaming on) drops the calls run.
                calls_.erase(calls_.begin(),
                             calls_.begin() + static_cast<std::ptrdiff_t>(nextCall_));
                nextCall_ = 0;
            }
            queued_.store(calls_.size() - nextCall_, std::memory_order_release);
        }
        Running running(runner_);
        call();
    }
    schedule();
}
