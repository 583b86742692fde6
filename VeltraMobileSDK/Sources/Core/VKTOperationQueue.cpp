#include "VeltraMobileSDK/Sources/Core/VKTOperationQueue.h"

#include <algorithm>
#include <map>
#include <string>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperation.h"
#include "VeltraMobileSDK/Sources/Core/VKTOperationObservers.h"

namespace {

// Orders the operations of each mutual-exclusion category, process-wide: every operation added
// to a category depends on the one added before it that has not left yet.
class ExclusivityTracker {
  public:
    static ExclusivityTracker& shared() {
        static NoDestructor<ExclusivityTracker> tracker;
        return *tracker;
    }

    // Synchronous, so that the dependency exists before the operation is queued.
    void addOperation(const std::shared_ptr<VKTOperation>& operation,
                      const std::vector<std::string>& categories) {
        serialQueue_->sync([&] {
            for (const auto& category : categories) {
                auto& list = operations_[category];
                if (!list.empty() && list.back() != operation)
                    operation->addDependency(list.back());
                list.push_back(operation);
            }
        });
    }

    // Asynchronous, so that a finishing step never waits for the tracker.
    void removeOperation(const std::shared_ptr<VKTOperation>& operation,
                         std::vector<std::string> categories) {
        serialQueue_->async([this, operation, categories = std::move(categories)] {
            for (const auto& category : categories) {
                auto it = operations_.find(category);
                if (it == operations_.end())
                    continue;
                auto& list = it->second;
                auto position = std::find(list.begin(), list.end(), operation);
                if (position != list.end())
                    list.erase(position);
            }
        });
    }

  private:
    std::shared_ptr<DispatchQueue> serialQueue_ =
        DispatchQueue::make("com.veltra.Operations.ExclusivityTracker");
    std::map<std::string, std::vector<std::shared_ptr<VKTOperation>>> operations_;
};

}  // namespace

std::shared_ptr<VKTOperationQueueDelegate> VKTOperationQueue::delegate() const {
    veltra::MutexLock lock(mutex_);
    return delegate_.lock();
}

void VKTOperationQueue::setDelegate(std::weak_ptr<VKTOperationQueueDelegate> delegate) {
    veltra::MutexLock lock(mutex_);
    delegate_ = std::move(delegate);
}

void VKTOperationQueue::addOperation(std::shared_ptr<Operation> operation) {
    if (auto vktOperation = std::dynamic_pointer_cast<VKTOperation>(operation)) {
        addVKTOperation(vktOperation);
    } else {
        std::weak_ptr<VKTOperationQueue> weakQueue = self();
        std::weak_ptr<Operation> weakOperation = operation;
        operation->addCompletionBlock([weakQueue, weakOperation] {
            auto queue = weakQueue.lock();
            auto finished = weakOperation.lock();
            if (!queue || !finished)
                return;
            if (auto delegate = queue->delegate())
                delegate->operationQueueOperationDidFinish(*queue, finished, {});
        });
    }
    announce(operation);
    OperationQueue::addOperation(std::move(operation));
}

void VKTOperationQueue::addVKTOperation(const std::shared_ptr<VKTOperation>& operation) {
    std::weak_ptr<VKTOperationQueue> weakQueue = self();
    operation->addObserver(std::make_shared<VKTSyncBlockObserver<>>(
        nullptr,
        [weakQueue](const std::shared_ptr<VKTOperation>&,
                    const std::shared_ptr<Operation>& produced) {
            if (auto queue = weakQueue.lock())
                queue->addOperation(produced);
        },
        [weakQueue](const std::shared_ptr<VKTOperation>& finished,
                    const std::vector<ErrorPtr>& errors) {
            auto queue = weakQueue.lock();
            if (!queue)
                return;
            if (auto delegate = queue->delegate())
                delegate->operationQueueOperationDidFinish(*queue, finished, errors);
        }));

    const auto conditions = operation->conditions();
    for (const auto& condition : conditions) {
        if (auto dependency = condition->dependencyForOperation(operation)) {
            operation->addDependency(dependency);
            addOperation(dependency);
        }
    }

    std::vector<std::string> categories;
    for (const auto& condition : conditions) {
        if (condition->isMutuallyExclusive())
            categories.push_back(condition->typeName());
    }
    if (!categories.empty()) {
        ExclusivityTracker::shared().addOperation(operation, categories);
        operation->addObserver(std::make_shared<VKTSyncBlockObserver<>>(
            nullptr, nullptr,
            [categories](const std::shared_ptr<VKTOperation>& finished,
                         const std::vector<ErrorPtr>&) {
                ExclusivityTracker::shared().removeOperation(finished, categories);
            }));
    }

    operation->willEnqueue();
}

void VKTOperationQueue::announce(const std::shared_ptr<Operation>& operation) {
    if (auto delegate = this->delegate())
        delegate->operationQueueWillAddOperation(*this, operation);
}
