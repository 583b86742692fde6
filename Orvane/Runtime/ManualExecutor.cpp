#include "Orvane/Runtime/ManualExecutor.h"

#include <utility>

namespace orvane {

namespace {
thread_local const ManualExecutor* runningExecutor = nullptr;
}

ManualExecutor::ManualExecutor(std::string name) : name_(std::move(name)) {}

void ManualExecutor::post(UniqueFunction<void()> work) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
}

bool ManualExecutor::isCurrent() const {
    return runningExecutor == this;
}

bool ManualExecutor::runOne() {
    UniqueFunction<void()> work;
    {
        std::lock_guard lock(mutex_);
        if (queue_.empty())
            return false;
        work = std::move(queue_.front());
        queue_.pop_front();
    }
    struct Running {
        explicit Running(const ManualExecutor* executor)
            : outer(std::exchange(runningExecutor, executor)) {}
        ~Running() { runningExecutor = outer; }
        const ManualExecutor* outer;
    } running(this);
    work();
    return true;
}

std::size_t ManualExecutor::runAll() {
    std::size_t count = 0;
    while (runOne())
        ++count;
    return count;
}

std::size_t ManualExecutor::pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

}  // namespace orvane
